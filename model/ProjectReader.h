#pragma once

#include "DesignXmlReader.h"

// Reads a whole project document into an empty model: the system settings,
// every ordinary element (crossovers get their four sections, filter stages
// their biquads as each is completed) and the option group with its
// selection and options. One reader object serves one document.
class ProjectReader : public DesignXmlReader
{
protected:
    void readProjectChild(ElemModel *model) override;
};
