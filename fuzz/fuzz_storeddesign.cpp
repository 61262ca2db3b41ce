// Any byte string as the stored design read back from an amplifier's EEPROM:
// the length word, the compressed text, the conversion stylesheet and the
// full reader, as a load from the amplifier runs them.
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "DeviceImage.h"
#include "ElemModel.h"
#include "FuzzChecks.h"
#include "ProjectReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    initFuzzResources();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    if (bytes.size() < DeviceImage::LengthWordBytes)
        return 0;
    const quint32 length = DeviceImage::lengthWord(bytes.left(DeviceImage::LengthWordBytes));
    if (length > DeviceImage::MaxStoredLength)
        return 0;
    const QByteArray compressed = bytes.mid(DeviceImage::LengthWordBytes, int(length));
    QByteArray text;
    if (!DeviceImage::uncompressDesign(compressed, &text))
        return 0;
    if (quint32(text.size()) > DeviceImage::MaxDesignTextBytes || text.contains('\0'))
        std::abort();
    const ConversionResult converted = DesignConverter::convertText(text);
    if (!converted.ok)
        return 0;
    DesignLoader::Design design = DesignLoader::parseDesign(converted.text);
    if (design.model)
        requireRoundTrip(*design.model);
    return 0;
}
