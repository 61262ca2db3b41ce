#include "ProjectReader.h"

#include "ElemModel.h"
#include "ProjectText.h"

void ProjectReader::readProjectChild(ElemModel *model)
{
    if (readOrdinaryElement(model))
        return;
    if (isNamed("system")) {
        ElemSystem *system = model->system();
        while (nextChild()) {
            if (isNamed("model")) {
                system->setModel(readText());
            } else if (isNamed("config_version")) {
                system->setConfigVersion(ProjectText::toDouble(readText()));
            } else if (isNamed("user_parameters") || isNamed("factory_defaults")) {
                const int slot = isNamed("user_parameters") ? SavedSlot : FactorySlot;
                while (nextChild()) {
                    const QString tag = m_xml.name().toString();
                    system->readParameter(QStringRef(&tag), readText(), slot);
                }
            } else {
                skip();
            }
        }
    } else if (isNamed("optiongroup")) {
        readOptions(model->optiongroup(), true);
    } else {
        skip();
    }
}
