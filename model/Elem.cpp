#include "Elem.h"

QVariant Elem::fieldData(int, int) const
{
    return QVariant();
}

bool Elem::setFieldData(int, const QVariant &)
{
    return false;
}

ElemFields::Span Elem::fieldsChangedBy(int) const
{
    return Span();
}

bool Elem::isFieldEditable(int) const
{
    return true;
}
