// Any byte string as a project document: through the conversion stylesheet
// and both readers, and straight into the full reader (the revert path reads
// the writer's text without conversion). Whatever is read must write and read
// back to the same text.
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "ElemModel.h"
#include "FuzzChecks.h"
#include "OptionOverlayReader.h"
#include "ProjectReader.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    initFuzzResources();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    {
        ElemModel direct;
        ProjectReader reader;
        if (reader.read(bytes, &direct))
            requireRoundTrip(direct);
    }

    const ConversionResult converted = DesignConverter::convertText(bytes);
    if (!converted.ok)
        return 0;
    DesignLoader::Design design = DesignLoader::parseDesign(converted.text);
    if (!design.model)
        return 0;
    requireRoundTrip(*design.model);

    // The document as an overlay on a design, as a connected load does.
    OptionOverlayReader overlay;
    overlay.read(converted.text, design.model.get());
    requireRoundTrip(*design.model);
    return 0;
}
