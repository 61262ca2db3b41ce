#pragma once

#include "SmbusTransport.h"

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <cstdint>

class ElemModel;

// The configuration image an amplifier keeps, built from a design (nothing
// here talks to a device):
//
//  - the parameter block, 64 bytes in the controller's parameter space at
//    0x1040, multi-byte values least significant byte first:
//      0..31  16 slots of 16 bits; slot 2k+1 (k = 0..7) holds the live delay
//             in samples of the design's delay at sub-address 0xC8 + k, every
//             other slot 1. Delays are clamped to 1..65535 as in their live
//             frame. A delay at any other sub-address has no slot.
//      32..33 auto stand-by time-out, seconds
//      34     obey volume pot, 1 or 0
//      35..61 0xFF
//      62..63 one's complement of the 16-bit sum of bytes 0..61
//  - the master block in the EEPROM at 0x8000 (the records of
//    DspEncoding::masterBlock), which must end below 0xA000;
//  - the stored design in the EEPROM at 0xA000: a 4-byte length L, most
//    significant byte first, then L bytes of qCompress output (itself a
//    4-byte big-endian length of the text followed by a zlib stream) of the
//    design's ASCII project text. L is at most 0x4000.
namespace DeviceImage {

constexpr quint16 ParameterBlockAddress = 0x1040;
constexpr int ParameterBlockSize = 64;
constexpr quint16 MasterBlockAddress = 0x8000;
// The master block must end below the stored design.
constexpr int MaxMasterBlockBytes = 0xA000 - 0x8000;
constexpr quint16 StoredDesignAddress = 0xA000;
// Bytes of the stored design's length word.
constexpr int LengthWordBytes = 4;
// The largest compressed design the amplifier keeps (L).
constexpr quint32 MaxStoredLength = 0x4000;
// The largest project text a stored design may unpack to: far above any real
// design (about 45 kB), and it bounds what corrupt data can make us allocate.
constexpr quint32 MaxDesignTextBytes = 1024 * 1024;

// The parameter-block slot of a delay at this sub-address, or -1 when the
// sub-address lies outside 0xC8..0xCF.
int parameterSlot(uint8_t i2cAddr);

// Everything a save writes for a design, made after the values derived from
// the daisy chain are set as the system write leaves them (so that the stored
// delays match what the DSP runs with).
struct SaveImage {
    QByteArray designText;     // the project text as stored
    QByteArray parameterBlock; // parameterBlock()
    QByteArray masterBlock;    // DspEncoding::masterBlock()
    QByteArray storedDesign;   // storedDesign(designText)
};
SaveImage saveImage(ElemModel *design);

// The chunks (as the EEPROM block write cuts a block at start) in which
// wanted differs from present, the bytes the EEPROM holds there now; a
// present shorter than wanted differs wherever it has no byte.
QVector<SmbusTransport::Span> changedChunks(const QByteArray &present, const QByteArray &wanted, quint16 start);

// Adjacent spans joined into one, so that each run is read with one address frame.
QVector<SmbusTransport::Span> joinedRuns(const QVector<SmbusTransport::Span> &spans);

// The offset of the first byte in which a and b differ (a length that
// differs counts from the shorter one's end), or -1 when they are equal.
int firstDifference(const QByteArray &a, const QByteArray &b);

// The 64-byte parameter block of the design's live values.
QByteArray parameterBlock(const ElemModel &model);

// The stored design of a project text: length word + qCompress(text).
QByteArray storedDesign(const QByteArray &designText);

// The big-endian length word at the start of a stored design.
quint32 lengthWord(const QByteArray &fourBytes);

// Unpacks the L bytes that follow the length word into the project text, cut
// at its first NUL byte. Fails, without allocating more than the text's
// claimed size, when the data is shorter than qCompress's own 4-byte header,
// that header claims more than MaxDesignTextBytes, the zlib stream is corrupt
// or incomplete, or it unpacks to a size other than the header claims.
bool uncompressDesign(const QByteArray &compressed, QByteArray *text);

} // namespace DeviceImage
