#include "SimAmplifier.h"

#include "AmplifierBus.h"
#include "RegularFile.h"
#include "SimClock.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <sys/file.h>

namespace {

// State file: magic, format version, then the EEPROM and the controller
// memory as two byte arrays of their full sizes (QDataStream, Qt 5.15 format).
constexpr quint32 StateMagic = 0x54515341; // "TQSA"
constexpr quint32 StateFormat = 1;

constexpr quint16 OldIdentityAddress = 0xEE80;

} // namespace

SimAmplifier::SimAmplifier() : m_controllerMemory(ControllerMemorySize, char(0xFF)), m_eeprom(EepromSize, char(0xFF))
{}

SimAmplifier::~SimAmplifier()
{
    saveState();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

namespace {

// How long a second run waits for the first to let go of a state file.
constexpr int StateLockWaitMs = 10000;

// Takes the exclusive lock on "<path>.lock", waiting at most StateLockWaitMs;
// the descriptor, or -1 with the reason.
int lockStateFile(const QString &path, QString *reason)
{
    const QByteArray lockName = QFile::encodeName(path + QStringLiteral(".lock"));
    const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        *reason = QStringLiteral("cannot create its lock file: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            *reason = QStringLiteral("cannot lock it: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return -1;
        }
        if (waited.elapsed() >= StateLockWaitMs) {
            *reason = QStringLiteral("in use by another run of the simulation");
            ::close(fd);
            return -1;
        }
        QThread::msleep(50);
    }
    return fd;
}

} // namespace

void SimAmplifier::setClock(SimClock *clock)
{
    m_clock = clock;
    m_writeCycleLeft = 0;
    m_writeCycleEnd = 0;
}

bool SimAmplifier::writeCycleActive() const
{
    return m_clock ? m_clock->busTime() < m_writeCycleEnd : m_writeCycleLeft > 0;
}

bool SimAmplifier::addressAttempt(quint8 address)
{
    const bool eepromBusy = writeCycleActive();
    if (m_writeCycleLeft > 0)
        --m_writeCycleLeft;
    if (m_power != Power::On)
        return false;
    switch (address) {
    case AmplifierBus::DspAddress:
    case AmplifierBus::ControllerAddress:
        return true;
    case AmplifierBus::EepromAddress:
        return !eepromBusy;
    default:
        return false;
    }
}

bool SimAmplifier::write(quint8 address, const QByteArray &bytes)
{
    switch (address) {
    case AmplifierBus::DspAddress:
        m_dspFrames.append(bytes);
        return true;
    case AmplifierBus::ControllerAddress:
        return writeController(bytes);
    case AmplifierBus::EepromAddress:
        return writeEeprom(bytes);
    default:
        return false;
    }
}

QByteArray SimAmplifier::read(quint8 address, int length)
{
    QByteArray bytes;
    if (length <= 0)
        return bytes;
    bytes.reserve(length);
    switch (address) {
    case AmplifierBus::ControllerAddress:
        for (int i = 0; i < length; ++i) {
            if (m_versionReplyPending) {
                m_versionReplyPending = false;
                bytes.append(m_version);
            } else if (m_oldController && m_controllerPointer == OldIdentityAddress) {
                bytes.append(char(m_oldIdByte));
                ++m_controllerPointer;
            } else {
                bytes.append(m_controllerMemory.at(m_controllerPointer++));
            }
        }
        break;
    case AmplifierBus::EepromAddress:
        for (int i = 0; i < length; ++i)
            bytes.append(m_eeprom.at(m_eepromPointer++));
        break;
    default:
        bytes.fill(0, length);
        break;
    }
    return bytes;
}

void SimAmplifier::setPower(Power power)
{
    m_power = power;
}

quint8 SimAmplifier::powerLatchBits() const
{
    switch (m_power) {
    case Power::On:
        return 0x30;
    case Power::Standby:
        return 0x10;
    case Power::Off:
        break;
    }
    return 0x00;
}

void SimAmplifier::setModernController(char version)
{
    m_oldController = false;
    m_version = version;
}

void SimAmplifier::setOldController(quint8 idByte)
{
    m_oldController = true;
    m_oldIdByte = idByte;
}

QByteArray SimAmplifier::controllerMemory(quint16 address, int length) const
{
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(m_controllerMemory.at(quint16(address + i)));
    return bytes;
}

bool SimAmplifier::writeController(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    const auto byteAt = [&bytes](int i) { return quint8(bytes.at(i)); };
    switch (byteAt(0)) {
    case 0x1C:
        if (m_oldController || bytes.size() != 1)
            return false;
        m_versionReplyPending = true;
        return true;
    case 0x10:
        if (bytes.size() != 3)
            return false;
        m_controllerPointer = quint16(byteAt(1) << 8 | byteAt(2));
        m_versionReplyPending = false;
        return true;
    case 0x11:
        return bytes.size() == 3;
    case 0x13: {
        if (bytes.size() < 3)
            return false;
        const quint16 address = quint16(byteAt(1) << 8 | byteAt(2));
        for (int i = 3; i < bytes.size(); ++i)
            m_controllerMemory[quint16(address + i - 3)] = bytes.at(i);
        if (bytes.size() > 3)
            m_dirty = true;
        return true;
    }
    case 0x19:
        if (bytes.size() != 2)
            return false;
        m_obeyVolumePot = byteAt(1);
        return true;
    case 0x1A:
        if (bytes.size() != 3)
            return false;
        m_autoTimeoutSeconds = byteAt(1) << 8 | byteAt(2);
        return true;
    default:
        return false;
    }
}

bool SimAmplifier::writeEeprom(const QByteArray &bytes)
{
    // One byte only sets half the address; the part waits for the second.
    if (bytes.size() < 2)
        return true;
    m_eepromPointer = quint16(quint8(bytes.at(0)) << 8 | quint8(bytes.at(1)));
    if (bytes.size() == 2)
        return true;
    // A page write: the address counter wraps inside the page, so bytes past
    // the page end land at its start.
    const int pageStart = m_eepromPointer - m_eepromPointer % EepromPageSize;
    int offset = m_eepromPointer % EepromPageSize;
    for (int i = 2; i < bytes.size(); ++i) {
        m_eeprom[pageStart + offset] = bytes.at(i);
        offset = (offset + 1) % EepromPageSize;
    }
    m_eepromPointer = quint16(pageStart + offset);
    if (m_clock) {
        m_writeCycleEnd = m_clock->busTime() + SimClock::EepromWriteCycleNs;
        m_clock->countEepromWriteCycle();
    } else {
        m_writeCycleLeft = m_writeCycleAttempts;
    }
    m_dirty = true;
    return true;
}

QByteArray SimAmplifier::eeprom(quint16 address, int length) const
{
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(m_eeprom.at(quint16(address + i)));
    return bytes;
}

void SimAmplifier::setEeprom(quint16 address, const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        m_eeprom[quint16(address + i)] = bytes.at(i);
    m_dirty = true;
}

bool SimAmplifier::useStateFile(const QString &path, QString *errorText)
{
    m_stateFile.clear();
    const auto fail = [errorText, &path](const QString &reason) {
        if (errorText)
            *errorText = QStringLiteral("Simulator state file %1: %2").arg(path, reason);
        return false;
    };
    // Locked before it is read, so that a second run reads what the first wrote.
    if (m_lockFd < 0) {
        QString reason;
        m_lockFd = lockStateFile(path, &reason);
        if (m_lockFd < 0)
            return fail(reason);
    }
    if (!QFileInfo::exists(path)) {
        m_stateFile = path;
        return true;
    }
    QFile file;
    QString reason;
    if (!openRegularFile(path, &file, &reason))
        return fail(reason);
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    quint32 format = 0;
    QByteArray eeprom;
    QByteArray controller;
    in >> magic >> format;
    if (in.status() != QDataStream::Ok || magic != StateMagic || format != StateFormat)
        return fail(QStringLiteral("not a simulator state file"));
    in >> eeprom >> controller;
    if (in.status() != QDataStream::Ok || eeprom.size() != EepromSize || controller.size() != ControllerMemorySize
        || !in.atEnd())
        return fail(QStringLiteral("damaged"));
    m_eeprom = eeprom;
    m_controllerMemory = controller;
    m_stateFile = path;
    m_dirty = false;
    return true;
}

bool SimAmplifier::saveState(QString *errorText)
{
    if (m_stateFile.isEmpty() || !m_dirty)
        return true;
    QSaveFile file(m_stateFile);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_5_15);
        out << StateMagic << StateFormat << m_eeprom << m_controllerMemory;
        ok = out.status() == QDataStream::Ok && file.commit();
    }
    if (!ok) {
        if (errorText)
            *errorText = QStringLiteral("Simulator state file %1: %2").arg(m_stateFile, file.errorString());
        return false;
    }
    m_dirty = false;
    return true;
}
