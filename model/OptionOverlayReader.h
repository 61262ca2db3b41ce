#pragma once

#include "DesignXmlReader.h"

// Lays another design's option group over a model that a ProjectReader has
// filled: takes the system's model name and configuration version and
// replaces every option by those of the document (an option group without
// options leaves none; a document without an option group leaves them
// untouched). The model's ordinary elements, system settings and selection
// stay as they are.
class OptionOverlayReader : public DesignXmlReader
{
protected:
    void readProjectChild(ElemModel *model) override;
};
