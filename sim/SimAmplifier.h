#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class SimClock;

// The amplifier behind the simulated bridge's SMBus, with three targets
// (8-bit addresses):
//  - 0x68, the DSP: acknowledges and keeps every frame written to it.
//  - 0xC4, the controller: [0x1C] asks the firmware version (a newer
//    controller answers the next one-byte read with its version character;
//    an older one does not acknowledge the command), [0x10, A high, A low]
//    points reads at memory address A (an older controller answers at 0xEE80
//    with its identity byte), [0x11, A high, A low] opens a block write,
//    [0x13, A high, A low, data...] stores data at A, [0x19, b] sets
//    obey-volume-pot, [0x1A, high, low] the auto stand-by time-out in
//    seconds. Anything else is not acknowledged.
//  - 0xA0, a 64 KiB serial EEPROM with two-byte addresses and 128-byte pages:
//    [A high, A low] sets its address pointer, following data bytes are a
//    page write (wrapping inside the page) that starts the write cycle; reads
//    continue from the pointer. During the write cycle the EEPROM does not
//    acknowledge its address; the cycle is counted in bus address attempts,
//    not in wall-clock time, so that the bridge's retries carry a transfer
//    through it deterministically. With the bridge's virtual clock the cycle
//    lasts SimClock::EepromWriteCycleNs of bus time instead.
// EEPROM and controller memory may be kept in a state file between runs.
class SimAmplifier
{
public:
    enum class Power { On, Standby, Off };

    static constexpr int EepromSize = 0x10000;
    static constexpr int EepromPageSize = 128;
    static constexpr int ControllerMemorySize = 0x10000;
    // Address attempts the EEPROM refuses after a page write: well above a
    // handful of retries, well below the 200 of block writes.
    static constexpr int DefaultWriteCycleAttempts = 20;

    SimAmplifier();
    // Saves the state file when memory changed since it was last written.
    ~SimAmplifier();
    SimAmplifier(const SimAmplifier &) = delete;
    SimAmplifier &operator=(const SimAmplifier &) = delete;

    // Bus side, used by the bridge. One address phase: true when the target
    // acknowledges. Every attempt, to any target, is one tick of the EEPROM's
    // write cycle.
    bool addressAttempt(quint8 address);
    // The data phase of a write after an acknowledged address; false when the
    // target refused a data byte.
    bool write(quint8 address, const QByteArray &bytes);
    // The data phase of a read after an acknowledged address.
    QByteArray read(quint8 address, int length);

    // Power: the bridge's latch shows 0x30 when on, 0x10 in stand-by, 0 when
    // off. Only a powered amplifier acknowledges anything.
    void setPower(Power power);
    Power power() const { return m_power; }
    quint8 powerLatchBits() const;

    // Controller kind: a newer controller answering the version query with
    // version, or an older one answering the identity read with idByte.
    void setModernController(char version);
    void setOldController(quint8 idByte);
    QByteArray controllerMemory(quint16 address, int length) const;
    // The last values the system commands set; -1 before any.
    int obeyVolumePot() const { return m_obeyVolumePot; }
    int autoTimeoutSeconds() const { return m_autoTimeoutSeconds; }

    // Every frame the DSP received, in order (sub-address first).
    const QList<QByteArray> &dspFrames() const { return m_dspFrames; }
    void clearDspFrames() { m_dspFrames.clear(); }

    // EEPROM contents; setEeprom writes directly, without a write cycle.
    QByteArray eeprom(quint16 address, int length) const;
    void setEeprom(quint16 address, const QByteArray &bytes);
    // Not used while a virtual clock is set.
    void setWriteCycleAttempts(int attempts) { m_writeCycleAttempts = qMax(0, attempts); }
    bool writeCycleActive() const;

    // The bridge's virtual clock (not owned), or null: address attempts and
    // page writes then happen at the clock's bus time.
    void setClock(SimClock *clock);
    // With a clock: the bus time at which the last write cycle ends (or ended).
    qint64 writeCycleEndNs() const { return m_writeCycleEnd; }

    // The state file: a missing file means a new part (EEPROM all 0xFF,
    // controller memory all 0xFF); an existing one is loaded. A file that
    // cannot be read (damaged, not a regular file) is left alone and never
    // overwritten; the call returns false with the reason and the part stays
    // new. The file is first locked ("<file>.lock" beside it) for as long as
    // this amplifier lives: a second run on the same file waits up to ten
    // seconds for the first to end, then fails with the reason.
    bool useStateFile(const QString &path, QString *errorText = nullptr);
    // Writes EEPROM and controller memory to the state file atomically, when
    // one is in use and memory changed since the last save.
    bool saveState(QString *errorText = nullptr);

private:
    bool writeController(const QByteArray &bytes);
    bool writeEeprom(const QByteArray &bytes);

    Power m_power = Power::On;
    QList<QByteArray> m_dspFrames;

    bool m_oldController = false;
    char m_version = 'C';
    quint8 m_oldIdByte = 0x5A;
    QByteArray m_controllerMemory;
    quint16 m_controllerPointer = 0;
    bool m_versionReplyPending = false;
    int m_obeyVolumePot = -1;
    int m_autoTimeoutSeconds = -1;

    QByteArray m_eeprom;
    quint16 m_eepromPointer = 0;
    int m_writeCycleAttempts = DefaultWriteCycleAttempts;
    int m_writeCycleLeft = 0;
    SimClock *m_clock = nullptr;
    qint64 m_writeCycleEnd = 0; // bus time, with a clock

    QString m_stateFile;
    // The lock beside the state file ("<file>.lock"), held from useStateFile
    // until the amplifier goes, so that two runs never share one memory.
    int m_lockFd = -1;
    bool m_dirty = false;
};
