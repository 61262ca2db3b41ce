#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Simulated time of the bridge, its USB link and the SMBus behind it, in
// nanoseconds, with counters of what used that time. Off by default: a
// SimBridge without a clock works in poll counts and address attempts and
// takes no simulated time at all. With a clock the bridge and the amplifier
// follow these constants:
//
//  - USB full speed, both interrupt pipes with an interval of one frame: at
//    most one report host-to-bridge (OUT) and one bridge-to-host (IN) per
//    1 ms frame. An OUT report goes at the start of the next frame whose OUT
//    slot is free; the host's write returns then. A report the bridge
//    produces at time t goes in the IN slot of the first free frame that
//    starts after t, so a request and its answer are at least one frame apart.
//  - A feature report (get or set) is a control transfer that takes the
//    frame it starts in: the host's call returns at the start of the next
//    frame.
//  - SMBus at the configured bit rate (100 kHz: 10 us per bit). Every byte,
//    the address byte included, takes 9 bit times (8 bits and the
//    acknowledge); a start and a stop condition take one bit time each. An
//    address the target refuses costs start, address byte and stop, and the
//    bridge retries at once.
//  - The EEPROM's self-timed write cycle takes 5 ms from the stop condition
//    of each page write; during it the EEPROM refuses its address.
//
// The host's own computing takes no simulated time; only the bridge moves the
// clock.
class SimClock
{
public:
    static constexpr qint64 NsPerMs = 1000000;
    static constexpr qint64 UsbFrameNs = NsPerMs;
    static constexpr int BitsPerByte = 9;
    static constexpr int StartStopBits = 2;
    static constexpr qint64 EepromWriteCycleNs = 5 * NsPerMs;

    struct Counters {
        qint64 outputReports = 0;   // host to bridge on the interrupt OUT pipe
        qint64 inputReports = 0;    // bridge to host on the interrupt IN pipe, as the host read them
        qint64 featureReports = 0;  // control transfers, either direction
        qint64 statusPolls = 0;     // transfer status requests among the output reports
        qint64 transfers = 0;       // SMBus transfers carried out (a write-read counts as two)
        qint64 smbusBytes = 0;      // address and data bytes of the acknowledged transfers
        qint64 addressRefusals = 0; // address attempts the target did not acknowledge
        qint64 eepromWriteCycles = 0;
        qint64 busNs = 0; // time the bus was driven, refused attempts included

        // What the acknowledged bytes and the EEPROM write cycles alone take,
        // at bitNs per bit: the least time the same bus traffic can need.
        qint64 floorNs(qint64 bitNs) const
        {
            return (smbusBytes * BitsPerByte + transfers * StartStopBits) * bitNs
                + eepromWriteCycles * EepromWriteCycleNs;
        }
    };

    // The host's time.
    qint64 now() const { return m_now; }
    // Makes the host wait in real time as long as the simulated time it
    // spends, times factor (0, the default: no waiting), so that a person
    // can watch an operation that would otherwise flash by. The real time
    // the host spends idle is not made up for.
    void setPace(double factor) { m_pace = qMax(0.0, factor); }
    double pace() const { return m_pace; }
    const Counters &counters() const { return m_counters; }
    void resetCounters() { m_counters = Counters(); }

    // The host sends an OUT report: waits for the next free OUT slot.
    // Returns the time the bridge has it.
    qint64 sendOutputReport();
    // The host runs one control transfer.
    void controlTransfer();
    // The bridge produced an IN report at time t: when it reaches the host.
    qint64 inputDeliveryTime(qint64 producedAt);
    // The host took an IN report that arrives at deliveredAt (waiting for it if need be).
    void receiveInputReport(qint64 deliveredAt);
    // The host waited for input that did not come.
    void waitFor(qint64 ns)
    {
        m_now += qMax<qint64>(0, ns);
        followPace();
    }
    void countStatusPoll() { ++m_counters.statusPolls; }

    // Bus side, driven by the bridge. A transfer starts when the bus is free
    // and the request is there; the bus cursor then advances by what happens
    // on the wire.
    void setBitRate(quint32 bitsPerSecond);
    qint64 bitNs() const { return m_bitNs; }
    qint64 startTransfer(qint64 requestedAt);
    qint64 busTime() const { return m_bus; }
    void busBits(int bits);
    void refusedAddress();
    void acknowledgedBytes(int bytes) { m_counters.smbusBytes += bytes; }
    // Ends the transfer (stop condition spent by the caller); the bus is free from here.
    void endTransfer();
    void countEepromWriteCycle() { ++m_counters.eepromWriteCycles; }

private:
    static qint64 frameStartAtOrAfter(qint64 t);
    // With a pace: sleeps until real time has caught up with simulated time.
    void followPace();

    qint64 m_now = 0;
    qint64 m_outFree = 0;
    qint64 m_inFree = 0;
    qint64 m_bus = 0;
    qint64 m_busFree = 0;
    qint64 m_bitNs = 10000;
    Counters m_counters;
    double m_pace = 0.0;
    QElapsedTimer m_wall;
    // Simulated and real time at the last point where the two were in step.
    qint64 m_paceSimulated = 0;
    qint64 m_paceReal = 0;
};
