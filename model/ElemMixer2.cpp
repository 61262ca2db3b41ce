#include "ElemMixer2.h"

#include "FieldText.h"
#include "ProjectText.h"

void ElemMixer2::commitLive()
{
    m_scalar1.commitLive();
    m_scalar2.commitLive();
}

void ElemMixer2::restoreFactory()
{
    m_scalar1.restoreFactory();
    m_scalar2.restoreFactory();
}

void ElemMixer2::restoreSaved()
{
    m_scalar1.restoreSaved();
    m_scalar2.restoreSaved();
}

void ElemMixer2::writeParameters(QString &out, int slot) const
{
    parameterLine(out, "scalar1", ProjectText::fixed(m_scalar1.at(slot), 3));
    parameterLine(out, "scalar2", ProjectText::fixed(m_scalar2.at(slot), 3));
}

bool ElemMixer2::readParameter(const QStringRef &tag, const QString &text, int slot)
{
    if (tag == QLatin1String("scalar1"))
        setScalar1(slot, ProjectText::toDouble(text));
    else if (tag == QLatin1String("scalar2"))
        setScalar2(slot, ProjectText::toDouble(text));
    else
        return false;
    return true;
}

QVariant ElemMixer2::fieldData(int column, int role) const
{
    switch (column) {
    case Scalar1Column:
        return FieldText::fixed(scalar1(), 2);
    case Scalar2Column:
        return FieldText::fixed(scalar2(), 2);
    default:
        return ElemBlock::fieldData(column, role);
    }
}

bool ElemMixer2::setFieldData(int column, const QVariant &value)
{
    switch (column) {
    case Scalar1Column:
        setScalar1(LiveSlot, value.toDouble());
        return true;
    case Scalar2Column:
        setScalar2(LiveSlot, value.toDouble());
        return true;
    default:
        return false;
    }
}
