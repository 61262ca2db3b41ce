#pragma once

#include "AmplifierBus.h"

#include <QByteArray>
#include <QVector>
#include <cstdint>

class Elem;
class ElemContainer;
class ElemCrossover;
class ElemDelay;
class ElemFilter;
class ElemFilterBank;
class ElemLimiter;
class ElemModel;
class ElemMuteCtrl;
class ElemMux2Way;
class ElemPolaritySwitch;
class ElemVolumeCtrl;

// One SMBus write: the target and the bytes (register sub-address first).
struct SmbusFrame {
    uint8_t target = AmplifierBus::DspAddress;
    QByteArray bytes;
    bool operator==(const SmbusFrame &o) const { return target == o.target && bytes == o.bytes; }
};

// How each element's live values become DSP words: the live frames written to
// the DSP the moment an element changes, and the records of the master block
// kept in the amplifier's EEPROM. Nothing here talks to a device.
namespace DspEncoding {

// The largest delay a frame can carry; longer delays are sent as this.
constexpr int32_t MAX_DELAY_SAMPLES = 65535;
// Samples of compensation delay per daisy-chain step.
constexpr int32_t DAISY_CHAIN_STEP_SAMPLES = 57;

// Live frames, all to the DSP. Mixers and multipliers have none: they reach
// the amplifier only through the master block.
QVector<SmbusFrame> liveFrames(const Elem *elem);
SmbusFrame filterFrame(const ElemFilter &filter);
QVector<SmbusFrame> crossoverFrames(const ElemCrossover &xover);
SmbusFrame muxFrame(const ElemMux2Way &mux);
SmbusFrame volumeFrame(const ElemVolumeCtrl &vol);
// A delay of 0 or less is sent as 1, one above 65535 as 65535; the second
// frame makes the DSP take the new delay.
QVector<SmbusFrame> delayFrames(const ElemDelay &delay);
SmbusFrame delayFrame(uint8_t i2cAddr, int32_t samples);
SmbusFrame delayCommitFrame();
SmbusFrame polarityFrame(const ElemPolaritySwitch &pol);
SmbusFrame muteFrame(const ElemMuteCtrl &mute);
QVector<SmbusFrame> limiterFrames(const ElemLimiter &lim);

// The system write. applySystemSettings derives the values that depend on
// the daisy chain: "SXVRBP" passes the crossover only for the first amplifier
// of a chain, and the compensation delays "SDCCD", "LDCCD", "RDCCD" take
// (length - position) * 57 samples (never less than 1; a position beyond the
// length counts as the end of the chain). It returns that delay.
int32_t applySystemSettings(ElemModel *model);
// The frames of the system write for the values as they stand: the two
// controller commands, the "SXVRBP" mux frame, the compensation delays (only
// when all three exist).
QVector<SmbusFrame> systemFrames(const ElemModel &model);

// Every live frame of a whole design, in the order the amplifier takes them:
// the system write, then crossovers, two-way selectors, volumes, every filter
// of every bank, delays, polarity switches, limiters, mutes; then the same
// kinds for the selected option. Call applySystemSettings first.
QVector<SmbusFrame> designFrames(const ElemModel &model);
// The whole-design write: applySystemSettings, then designFrames.
QVector<SmbusFrame> wholeDesignWrite(ElemModel *model);
// The live frames of one container's elements (the design's or an option's),
// in the order designFrames sends them.
QVector<SmbusFrame> containerFrames(const ElemContainer &container);

// Stored records (framing: checksum, kind, address, length, payload, trailer,
// checksum). A filter bank gives one record, a crossover its sections' bank,
// a limiter two records, a delay none.
QByteArray dspMessage(const Elem *elem);
// Records of a container's elements in master-block order (crossovers,
// two-way selectors, volumes, filter banks, mixers, polarity switches,
// multipliers, mutes, limiters).
QByteArray containerRecords(const ElemContainer &container);
// The terminator that ends an option's records and the whole block.
QByteArray terminator();
// The master block: the design's records, the selected option's records and
// its terminator (just the terminator when the selection indexes no option),
// and the closing terminator.
QByteArray masterBlock(const ElemModel &model);

// A record of 4-byte words (kind 0x03) or 6-byte data words (kind 0x04).
QByteArray record(uint8_t kind, uint16_t address, const QByteArray &payload);

} // namespace DspEncoding
