#pragma once

#include "SimAmplifier.h"
#include "SimClock.h"
#include "SimTransfer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>
#include <memory>

// A simulated HID-to-SMBus bridge with an amplifier behind it. It decodes the
// HID reports the real chip takes (SMBus and GPIO configuration, latch, data
// read / write / force-send requests, transfer status, cancel, version,
// strings) and answers with the chip's input reports, so that the host side
// of the link runs unchanged against it.
//
// Time is simulated: a transfer is carried out on the bus as soon as it is
// requested (with the configured retries against NACKing targets), reports
// busy for a set number of status polls and then completes. Nothing waits on
// the wall clock, so no host call blocks. With the virtual clock switched on
// (useVirtualClock) the same happens in simulated time instead: reports,
// transfers and the EEPROM's write cycle take the time SimClock describes, a
// transfer is busy until its bus time has passed, and the clock counts
// reports, polls and bus bytes. Either way the bytes on the bus are the same.
//
// The host reaches it through SimHidDevice (opened by SimHidBackend); tests
// hold it directly to set up the amplifier, inject faults and read the
// transcript of SMBus transfers.
class SimBridge
{
public:
    // Injected faults, active from the k-th transfer request after injection
    // (k = 1: the next one).
    enum class Fault {
        None,
        NoAcknowledge, // the target acknowledges nothing; the bridge gives up after its retries
        ErrorStatus,   // the transfer ends with an error status (arbitration lost)
        Unplug,        // the bridge is unplugged as the request arrives; every HID call fails from then on
        PowerOff,      // the amplifier is switched off as the request arrives
        ShortRead,     // a read completes with fewer bytes than asked (half, rounded down)
        HoldBus,       // the transfer never completes until it is cancelled
        CorruptWrite,  // a write of three or more bytes is acknowledged, but the target keeps its last byte
                       // inverted (an EEPROM page write stores a wrong data byte); shorter writes and reads
                       // are unaffected
    };

    explicit SimBridge(const QString &productString = QStringLiteral("Simulated Amplifier"),
                       const QString &serialString = QStringLiteral("SIM00001"));
    SimBridge(const SimBridge &) = delete;
    SimBridge &operator=(const SimBridge &) = delete;

    SimAmplifier &amplifier() { return m_amplifier; }

    void setProductString(const QString &text) { m_product = text; }
    void setSerialString(const QString &text) { m_serial = text; }
    QString productString() const { return m_product; }
    QString serialString() const { return m_serial; }

    // Unplugging makes every call of an open device fail for good and hides
    // the bridge from enumeration; plugging in again shows it to new opens only.
    void unplug();
    void plugIn();
    bool isPlugged() const { return m_plugged; }

    // forTransfers limits the fault to that many transfers; 0 keeps it for good.
    void injectFault(Fault fault, int fromTransfer = 1, int forTransfers = 0);
    void clearFault();
    // Status polls a transfer stays busy before it completes (default 1);
    // not used while the virtual clock runs.
    void setBusyPolls(int polls) { m_busyPolls = qMax(0, polls); }

    // Switches simulated time on (a new clock at time 0, also for the
    // amplifier's EEPROM) or off (back to counting polls and attempts).
    void useVirtualClock(bool on);
    // The clock while it runs, else null.
    SimClock *virtualClock() { return m_clock.get(); }

    // Every SMBus transfer the bridge started, in order.
    const QList<SimTransfer> &transcript() const { return m_transcript; }
    void clearTranscript() { m_transcript.clear(); }
    // Every output and feature report the host sent, byte for byte.
    const QList<QByteArray> &hostReports() const { return m_hostReports; }
    void clearHostReports() { m_hostReports.clear(); }

    // The SMBus and GPIO configuration as the host last set it.
    quint32 bitRate() const { return m_bitRate; }
    quint8 ownAddress() const { return m_ownAddress; }
    bool autoReadRespond() const { return m_autoRead; }
    quint16 writeTimeout() const { return m_writeTimeout; }
    quint16 readTimeout() const { return m_readTimeout; }
    bool sclLowTimeout() const { return m_sclLowTimeout; }
    quint16 transferRetries() const { return m_retries; }
    quint8 gpioDirection() const { return m_gpioDirection; }
    quint8 gpioPushPull() const { return m_gpioPushPull; }
    quint8 gpioSpecial() const { return m_gpioSpecial; }
    quint8 gpioClockDivider() const { return m_gpioClockDivider; }
    // Pin levels: outputs as driven, inputs from the amplifier's power bits.
    quint8 latch() const;

    // HID side, used by SimHidDevice. generation identifies the plug-in the
    // device was opened in; calls of a device from an earlier one fail.
    int generation() const { return m_generation; }
    bool reachable(int generation) const { return m_plugged && generation == m_generation; }
    int receiveOutputReport(int generation, const quint8 *data, int length);
    // Waits at most timeoutMs for an input report (in simulated time with the
    // virtual clock; without it, waiting only lets a transfer finish).
    int takeInputReport(int generation, quint8 *data, int length, int timeoutMs = 0);
    int receiveSetFeature(int generation, const quint8 *data, int length);
    int answerGetFeature(int generation, quint8 *data, int length);
    void deviceClosed();

private:
    struct Transfer {
        bool active = false;    // started and its completion not yet read out
        bool completed = false; // finished on the bus
        bool held = false;      // never completes (held bus)
        bool isRead = false;
        quint8 status = 0;
        quint8 detail = 0;
        quint16 retries = 0;
        QByteArray readData;
        int pollsLeft = 0;
        qint64 doneAt = 0; // virtual clock: when the transfer ends on the bus
    };

    // An input report and, with the virtual clock, when it reaches the host.
    struct InputReport {
        QByteArray bytes;
        qint64 deliveredAt = 0;
    };

    struct AddressOutcome {
        bool acknowledged;
        int attempts;
    };

    void resetConfiguration();
    Fault faultForNextTransfer();
    void startWrite(quint8 address, const QByteArray &bytes, Fault fault);
    // A read; addressBytes not empty makes it a write-read (repeated start).
    void startRead(quint8 address, int length, const QByteArray &addressBytes, Fault fault);
    // The address phase with the configured retries.
    AddressOutcome attemptAddress(quint8 address, bool forceNack);
    // Records the attempts; when the target never acknowledged, ends the
    // current transfer accordingly and returns true.
    bool failAddress(const AddressOutcome &outcome, SimTransfer *record);
    void completeTransfer();
    // Virtual clock: completes the current transfer when its bus time is over.
    void catchUp();
    bool stillBusy(Transfer &t);
    int takeTimedInput(quint8 *data, int length, int timeoutMs);
    // Bus time of the acknowledged data phase: the bytes and, when last, the stop.
    void clockDataPhase(int bytes, bool last);
    void clockEndTransfer();
    // producedAt: when the bridge has the report (virtual clock only).
    void pushReadData(int maximum, qint64 producedAt);
    void pushStatus();
    void pushInput(const QByteArray &report, qint64 producedAt);
    qint64 clockNow() const { return m_clock ? m_clock->now() : 0; }

    SimAmplifier m_amplifier;
    QString m_product;
    QString m_serial;
    bool m_plugged = true;
    int m_generation = 0;

    quint32 m_bitRate = 100000;
    quint8 m_ownAddress = 0x02;
    bool m_autoRead = false;
    quint16 m_writeTimeout = 0;
    quint16 m_readTimeout = 0;
    bool m_sclLowTimeout = false;
    quint16 m_retries = 0;
    quint8 m_gpioDirection = 0;
    quint8 m_gpioPushPull = 0;
    quint8 m_gpioSpecial = 0;
    quint8 m_gpioClockDivider = 0;
    quint8 m_outputLatch = 0xFF;

    Fault m_fault = Fault::None;
    qint64 m_faultFrom = 0;
    qint64 m_faultUntil = 0; // first transfer no longer affected; 0: none
    qint64 m_transferCount = 0;
    int m_busyPolls = 1;

    Transfer m_transfer;
    QByteArray m_readBuffer; // read data not yet sent (auto read respond off)
    std::deque<InputReport> m_input;
    QList<SimTransfer> m_transcript;
    QList<QByteArray> m_hostReports;
    std::unique_ptr<SimClock> m_clock;
};
