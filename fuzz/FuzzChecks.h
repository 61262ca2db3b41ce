#pragma once

#include "DesignConverter.h"
#include "ElemModel.h"
#include "ProjectReader.h"

#include <cstdlib>

// What every document fuzzer demands of a design it managed to read: written
// and read again, it gives the same text.
inline void requireRoundTrip(const ElemModel &model)
{
    const QByteArray written = model.toXmlBytes();
    ElemModel again;
    ProjectReader reader;
    if (!reader.read(written, &again) || again.toXmlBytes() != written)
        std::abort();
}

// The built-in designs and the stylesheet, registered once.
inline void initFuzzResources()
{
    static const bool done = [] {
        initDesignResources();
        return true;
    }();
    (void)done;
}
