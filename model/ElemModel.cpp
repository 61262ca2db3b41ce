#include "ElemModel.h"

ElemModel::ElemModel()
    : ElemContainer(nullptr), m_system(std::make_unique<ElemSystem>(this)),
      m_optiongroup(std::make_unique<ElemOptiongroup>(this))
{}

ElemModel::~ElemModel() = default;

void ElemModel::commitAll()
{
    m_system->commitLive();
    ElemContainer::commitLive();
    m_optiongroup->commitLive();
}

void ElemModel::restoreAllFactory()
{
    m_system->restoreFactory();
    ElemContainer::restoreFactory();
    m_optiongroup->restoreFactory();
}

void ElemModel::restoreAllSaved()
{
    m_system->restoreSaved();
    ElemContainer::restoreSaved();
    m_optiongroup->restoreSaved();
}

QString ElemModel::toXml() const
{
    return QLatin1String("<project>\n") + m_system->toXml() + elementsXml() + m_optiongroup->toXml()
        + QLatin1String("</project>\n");
}
