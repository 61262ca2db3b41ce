#include "DeviceImage.h"

#include "DspEncoding.h"
#include "ElemDelay.h"
#include "ElemModel.h"

#include <zlib.h>

#include <algorithm>

namespace DeviceImage {
namespace {

constexpr uint8_t FirstSlottedDelay = 0xC8;
constexpr uint8_t LastSlottedDelay = 0xCF;
constexpr int SlotCount = 16;
constexpr int TimeoutOffset = 32;
constexpr int ObeyVolumePotOffset = 34;
constexpr int ChecksumOffset = 62;

void putLE16(QByteArray &block, int offset, quint16 value)
{
    block[offset] = char(value & 0xFF);
    block[offset + 1] = char(value >> 8);
}

} // namespace

int parameterSlot(uint8_t i2cAddr)
{
    if (i2cAddr < FirstSlottedDelay || i2cAddr > LastSlottedDelay)
        return -1;
    return 2 * int(i2cAddr) - 399;
}

SaveImage saveImage(ElemModel *design)
{
    DspEncoding::applySystemSettings(design);
    SaveImage image;
    image.designText = design->toXmlBytes();
    image.parameterBlock = parameterBlock(*design);
    image.masterBlock = DspEncoding::masterBlock(*design);
    image.storedDesign = storedDesign(image.designText);
    return image;
}

QVector<SmbusTransport::Span> changedChunks(const QByteArray &present, const QByteArray &wanted, quint16 start)
{
    QVector<SmbusTransport::Span> changed;
    for (const SmbusTransport::Span &chunk : SmbusTransport::eepromChunks(int(wanted.size()), start)) {
        if (present.mid(chunk.offset, chunk.length) != wanted.mid(chunk.offset, chunk.length))
            changed.append(chunk);
    }
    return changed;
}

QVector<SmbusTransport::Span> joinedRuns(const QVector<SmbusTransport::Span> &spans)
{
    QVector<SmbusTransport::Span> runs;
    for (const SmbusTransport::Span &span : spans) {
        if (!runs.isEmpty() && runs.last().offset + runs.last().length == span.offset)
            runs.last().length += span.length;
        else
            runs.append(span);
    }
    return runs;
}

int firstDifference(const QByteArray &a, const QByteArray &b)
{
    const int common = int(qMin(a.size(), b.size()));
    const auto mismatch = std::mismatch(a.constBegin(), a.constBegin() + common, b.constBegin());
    if (mismatch.first != a.constBegin() + common)
        return int(mismatch.first - a.constBegin());
    return a.size() == b.size() ? -1 : common;
}

QByteArray parameterBlock(const ElemModel &model)
{
    QByteArray block(ParameterBlockSize, char(0xFF));
    for (int slot = 0; slot < SlotCount; ++slot)
        putLE16(block, 2 * slot, 1);
    // Later delays at the same sub-address win, as they would on the DSP.
    const ElemGroup *delays = model.delays();
    for (int i = 0; i < delays->count(); ++i) {
        const auto *delay = static_cast<const ElemDelay *>(delays->at(i));
        const int slot = parameterSlot(delay->i2cAddr());
        if (slot < 0)
            continue;
        const int32_t samples = std::clamp(delay->delaySamples(), 1, DspEncoding::MAX_DELAY_SAMPLES);
        putLE16(block, 2 * slot, quint16(samples));
    }
    const ElemSystem *sys = model.system();
    putLE16(block, TimeoutOffset, sys->autoTimeoutSeconds());
    block[ObeyVolumePotOffset] = char(sys->obeyVolumePot() ? 1 : 0);

    quint16 sum = 0;
    for (int i = 0; i < ChecksumOffset; ++i)
        sum = quint16(sum + quint8(block.at(i)));
    putLE16(block, ChecksumOffset, quint16(~sum));
    return block;
}

QByteArray storedDesign(const QByteArray &designText)
{
    const QByteArray packed = qCompress(designText);
    const quint32 length = quint32(packed.size());
    QByteArray out;
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    out += packed;
    return out;
}

quint32 lengthWord(const QByteArray &fourBytes)
{
    if (fourBytes.size() < LengthWordBytes)
        return 0;
    return (quint32(quint8(fourBytes.at(0))) << 24) | (quint32(quint8(fourBytes.at(1))) << 16)
        | (quint32(quint8(fourBytes.at(2))) << 8) | quint32(quint8(fourBytes.at(3)));
}

bool uncompressDesign(const QByteArray &compressed, QByteArray *text)
{
    if (!text || compressed.size() < LengthWordBytes)
        return false;
    // qCompress's header is only a hint to qUncompress, which trusts it up to
    // about 2 GiB and grows its buffer past it for a stream that unpacks to
    // more. Here it is checked first and then holds exactly: the stream is
    // unpacked into a buffer of the claimed size and must end there.
    const quint32 claimed = lengthWord(compressed);
    if (claimed > MaxDesignTextBytes)
        return false;
    QByteArray out;
    if (claimed == 0) {
        // qCompress of an empty text is the bare header.
        text->clear();
        return compressed.size() == LengthWordBytes;
    }
    out.resize(int(claimed));

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData() + LengthWordBytes));
    stream.avail_in = uInt(compressed.size() - LengthWordBytes);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(claimed);
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    // Z_BUF_ERROR or Z_OK: the stream wants more room than claimed, or more
    // input than there is. Anything else but the end of the stream is corrupt.
    if (result != Z_STREAM_END || produced != claimed)
        return false;

    const int nul = out.indexOf('\0');
    if (nul >= 0)
        out.truncate(nul);
    *text = out;
    return true;
}

} // namespace DeviceImage
