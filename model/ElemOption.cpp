#include "ElemOption.h"

QString ElemOption::toXml() const
{
    return QLatin1String("<option>\n") + elementsXml() + QLatin1String("</option>\n");
}
