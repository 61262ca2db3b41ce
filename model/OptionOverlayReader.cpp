#include "OptionOverlayReader.h"

#include "ElemModel.h"
#include "ProjectText.h"

void OptionOverlayReader::readProjectChild(ElemModel *model)
{
    if (isNamed("system")) {
        while (nextChild()) {
            if (isNamed("model"))
                model->system()->setModel(readText());
            else if (isNamed("config_version"))
                model->system()->setConfigVersion(ProjectText::toDouble(readText()));
            else
                skip();
        }
    } else if (isNamed("optiongroup")) {
        model->optiongroup()->clearOptions();
        readOptions(model->optiongroup(), false);
    } else {
        skip();
    }
}
