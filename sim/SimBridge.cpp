#include "SimBridge.h"

#include <cstring>

namespace {

// Report ids the chip knows.
constexpr quint8 ResetReport = 0x01;
constexpr quint8 GpioConfigReport = 0x02;
constexpr quint8 GpioGetReport = 0x03;
constexpr quint8 GpioSetReport = 0x04;
constexpr quint8 VersionReport = 0x05;
constexpr quint8 SmbusConfigReport = 0x06;
constexpr quint8 ReadRequestReport = 0x10;
constexpr quint8 WriteReadRequestReport = 0x11;
constexpr quint8 ForceSendReport = 0x12;
constexpr quint8 ReadResponseReport = 0x13;
constexpr quint8 WriteRequestReport = 0x14;
constexpr quint8 StatusRequestReport = 0x15;
constexpr quint8 StatusResponseReport = 0x16;
constexpr quint8 CancelReport = 0x17;
constexpr quint8 ManufacturerStringReport = 0x22;
constexpr quint8 ProductStringReport = 0x23;
constexpr quint8 SerialStringReport = 0x24;

constexpr int InputReportSize = 64;
constexpr int ReadResponseCapacity = 61;
constexpr int MaxWriteLength = 61;
constexpr int MaxReadLength = 512;
constexpr int MaxTargetAddressLength = 16;
constexpr int MaxChipRetries = 1000;
constexpr int MaxChipTimeout = 1000;
// Part number and device version of the chip (version 2: repeated start works).
constexpr quint8 PartNumber = 0x0C;
constexpr quint8 DeviceVersion = 0x02;
// With retries 0 (no limit) the real chip keeps trying for ever; after this
// many attempts the simulation treats the transfer as busy for ever instead.
constexpr int UnlimitedAttempts = 100000;

constexpr quint8 StatusIdle = 0;
constexpr quint8 StatusBusy = 1;
constexpr quint8 StatusComplete = 2;
constexpr quint8 StatusError = 3;
constexpr quint8 DetailAddressNacked = 0x00;
constexpr quint8 DetailArbitrationLost = 0x02;
constexpr quint8 DetailWriteIncomplete = 0x04;
constexpr quint8 DetailSucceeded = 0x05;
constexpr quint8 BusyAddressNacked = 0x01;
constexpr quint8 BusyReading = 0x02;
constexpr quint8 BusyWriting = 0x03;

int copyOut(const QByteArray &report, quint8 *data, int length)
{
    const int count = qMin(int(report.size()), length);
    std::memcpy(data, report.constData(), size_t(count));
    return count;
}

QByteArray stringDescriptor(quint8 id, const QString &text)
{
    // Length, descriptor type 3, then up to 30 UTF-16LE characters.
    const QString cut = text.left(30);
    QByteArray report;
    report.append(char(id));
    report.append(char(2 + 2 * cut.size()));
    report.append(char(0x03));
    for (const QChar c : cut) {
        report.append(char(c.unicode() & 0xFF));
        report.append(char(c.unicode() >> 8));
    }
    return report;
}

} // namespace

SimBridge::SimBridge(const QString &productString, const QString &serialString)
    : m_product(productString), m_serial(serialString)
{}

quint8 SimBridge::latch() const
{
    return quint8((m_amplifier.powerLatchBits() & ~m_gpioDirection) | (m_outputLatch & m_gpioDirection));
}

void SimBridge::unplug()
{
    m_plugged = false;
    ++m_generation;
    m_transfer = Transfer();
    m_readBuffer.clear();
    m_input.clear();
}

void SimBridge::plugIn()
{
    if (m_plugged)
        return;
    m_plugged = true;
    // A chip plugged in again starts from its power-on configuration.
    resetConfiguration();
}

void SimBridge::injectFault(Fault fault, int fromTransfer, int forTransfers)
{
    m_fault = fault;
    m_faultFrom = m_transferCount + qMax(1, fromTransfer);
    m_faultUntil = forTransfers > 0 ? m_faultFrom + forTransfers : 0;
}

void SimBridge::clearFault()
{
    m_fault = Fault::None;
}

void SimBridge::useVirtualClock(bool on)
{
    m_clock.reset(on ? new SimClock : nullptr);
    if (m_clock)
        m_clock->setBitRate(m_bitRate);
    m_amplifier.setClock(m_clock.get());
}

void SimBridge::resetConfiguration()
{
    m_bitRate = 100000;
    if (m_clock)
        m_clock->setBitRate(m_bitRate);
    m_ownAddress = 0x02;
    m_autoRead = false;
    m_writeTimeout = 0;
    m_readTimeout = 0;
    m_sclLowTimeout = false;
    m_retries = 0;
    m_gpioDirection = 0;
    m_gpioPushPull = 0;
    m_gpioSpecial = 0;
    m_gpioClockDivider = 0;
    m_outputLatch = 0xFF;
    m_transfer = Transfer();
    m_readBuffer.clear();
    m_input.clear();
}

void SimBridge::deviceClosed()
{
    m_amplifier.saveState();
}

SimBridge::Fault SimBridge::faultForNextTransfer()
{
    ++m_transferCount;
    if (m_fault == Fault::None || m_transferCount < m_faultFrom
        || (m_faultUntil != 0 && m_transferCount >= m_faultUntil))
        return Fault::None;
    if (m_fault == Fault::PowerOff)
        m_amplifier.setPower(SimAmplifier::Power::Off);
    return m_fault;
}

int SimBridge::receiveOutputReport(int generation, const quint8 *data, int length)
{
    if (!reachable(generation) || !data || length < 1)
        return -1;
    if (m_clock) {
        m_clock->sendOutputReport();
        catchUp();
    }
    m_hostReports.append(QByteArray(reinterpret_cast<const char *>(data), length));
    const quint8 id = data[0];
    const bool transferRequest = id == ReadRequestReport || id == WriteReadRequestReport || id == WriteRequestReport;
    if (transferRequest) {
        const Fault fault = faultForNextTransfer();
        if (fault == Fault::Unplug) {
            unplug();
            return -1;
        }
        // A busy chip ignores a new request until the current one is over.
        if (m_transfer.active && !m_transfer.completed)
            return length;
        m_readBuffer.clear();
        if (id == WriteRequestReport && length >= 3) {
            const int count = data[2];
            if (count >= 1 && count <= MaxWriteLength && length >= 3 + count)
                startWrite(data[1], QByteArray(reinterpret_cast<const char *>(data + 3), count), fault);
        } else if (id == ReadRequestReport && length >= 4) {
            const int count = data[2] << 8 | data[3];
            if (count >= 1 && count <= MaxReadLength)
                startRead(data[1], count, QByteArray(), fault);
        } else if (id == WriteReadRequestReport && length >= 5) {
            const int count = data[2] << 8 | data[3];
            const int addressLength = data[4];
            if (count >= 1 && count <= MaxReadLength && addressLength >= 1 && addressLength <= MaxTargetAddressLength
                && length >= 5 + addressLength)
                startRead(data[1], count, QByteArray(reinterpret_cast<const char *>(data + 5), addressLength), fault);
        }
        return length;
    }
    switch (id) {
    case ForceSendReport:
        if (length >= 3 && !m_autoRead)
            pushReadData(data[1] << 8 | data[2], clockNow());
        break;
    case StatusRequestReport:
        if (length >= 2 && data[1] == 0x01) {
            if (m_clock)
                m_clock->countStatusPoll();
            pushStatus();
        }
        break;
    case CancelReport:
        if (length >= 2 && data[1] == 0x01) {
            m_transfer = Transfer();
            m_readBuffer.clear();
        }
        break;
    default:
        break;
    }
    return length;
}

SimBridge::AddressOutcome SimBridge::attemptAddress(quint8 address, bool forceNack)
{
    const int limit = m_retries == 0 ? UnlimitedAttempts : m_retries + 1;
    for (int attempt = 1; attempt <= limit; ++attempt) {
        // Every attempt costs bus time, also when a fault swallows the acknowledge.
        const bool acknowledged = m_amplifier.addressAttempt(address) && !forceNack;
        if (m_clock) {
            if (acknowledged) {
                m_clock->busBits(1 + SimClock::BitsPerByte); // (repeated) start, address byte
                m_clock->acknowledgedBytes(1);
            } else {
                m_clock->refusedAddress();
            }
        }
        if (acknowledged)
            return {true, attempt};
    }
    return {false, limit};
}

bool SimBridge::failAddress(const AddressOutcome &outcome, SimTransfer *record)
{
    record->attempts = outcome.attempts;
    if (outcome.acknowledged)
        return false;
    if (m_retries == 0) {
        // No retry limit: the chip keeps trying until it is cancelled.
        m_transfer.held = true;
    } else {
        m_transfer.status = StatusError;
        m_transfer.detail = DetailAddressNacked;
        m_transfer.retries = quint16(outcome.attempts - 1);
    }
    return true;
}

void SimBridge::startWrite(quint8 address, const QByteArray &bytes, Fault fault)
{
    m_transfer = Transfer();
    m_transfer.active = true;
    m_transfer.pollsLeft = m_busyPolls;
    SimTransfer record;
    record.kind = SimTransfer::Kind::Write;
    record.address = address;
    record.bytes = bytes;
    if (fault == Fault::HoldBus) {
        m_transfer.held = true;
        m_transcript.append(record);
        return;
    }
    if (m_clock)
        m_clock->startTransfer(m_clock->now());
    const AddressOutcome outcome = attemptAddress(address, fault == Fault::NoAcknowledge);
    if (!failAddress(outcome, &record)) {
        m_transfer.retries = quint16(outcome.attempts - 1);
        if (fault == Fault::ErrorStatus) {
            m_transfer.status = StatusError;
            m_transfer.detail = DetailArbitrationLost;
        } else {
            // The target sees the data only after the stop condition, which
            // is when an EEPROM starts its write cycle.
            clockDataPhase(int(bytes.size()), true);
            QByteArray kept = bytes;
            if (fault == Fault::CorruptWrite && kept.size() >= 3)
                kept[kept.size() - 1] = char(~kept.at(kept.size() - 1));
            if (m_amplifier.write(address, kept)) {
                m_transfer.status = StatusComplete;
                m_transfer.detail = DetailSucceeded;
                record.completed = true;
            } else {
                m_transfer.status = StatusError;
                m_transfer.detail = DetailWriteIncomplete;
            }
        }
    }
    clockEndTransfer();
    m_transcript.append(record);
}

void SimBridge::startRead(quint8 address, int length, const QByteArray &addressBytes, Fault fault)
{
    m_transfer = Transfer();
    m_transfer.active = true;
    m_transfer.isRead = true;
    m_transfer.pollsLeft = m_busyPolls;
    if (m_clock && fault != Fault::HoldBus)
        m_clock->startTransfer(m_clock->now());
    if (fault == Fault::HoldBus) {
        m_transfer.held = true;
        SimTransfer record;
        record.kind = addressBytes.isEmpty() ? SimTransfer::Kind::Read : SimTransfer::Kind::Write;
        record.address = address;
        record.bytes = addressBytes;
        record.requestedLength = length;
        m_transcript.append(record);
        return;
    }
    const bool forceNack = fault == Fault::NoAcknowledge;
    int attempts = 0;
    if (!addressBytes.isEmpty()) {
        // Write-read: the target-address bytes first, then a repeated start.
        SimTransfer write;
        write.kind = SimTransfer::Kind::Write;
        write.address = address;
        write.bytes = addressBytes;
        const AddressOutcome outcome = attemptAddress(address, forceNack);
        if (failAddress(outcome, &write)) {
            clockEndTransfer();
            m_transcript.append(write);
            return;
        }
        attempts = outcome.attempts - 1;
        clockDataPhase(int(addressBytes.size()), false);
        write.completed = m_amplifier.write(address, addressBytes);
        m_transcript.append(write);
        if (!write.completed) {
            m_transfer.status = StatusError;
            m_transfer.detail = DetailWriteIncomplete;
            clockEndTransfer();
            return;
        }
    }
    SimTransfer record;
    record.kind = SimTransfer::Kind::Read;
    record.address = address;
    record.requestedLength = length;
    const AddressOutcome outcome = attemptAddress(address, forceNack);
    if (!failAddress(outcome, &record)) {
        m_transfer.retries = quint16(attempts + outcome.attempts - 1);
        if (fault == Fault::ErrorStatus) {
            m_transfer.status = StatusError;
            m_transfer.detail = DetailArbitrationLost;
        } else {
            QByteArray bytes = m_amplifier.read(address, length);
            if (fault == Fault::ShortRead)
                bytes.truncate(length / 2);
            clockDataPhase(int(bytes.size()), true);
            m_transfer.status = StatusComplete;
            m_transfer.detail = DetailSucceeded;
            m_transfer.readData = bytes;
            record.bytes = bytes;
            record.completed = true;
        }
    }
    clockEndTransfer();
    m_transcript.append(record);
}

void SimBridge::clockDataPhase(int bytes, bool last)
{
    if (!m_clock)
        return;
    m_clock->busBits(bytes * SimClock::BitsPerByte + (last ? 1 : 0));
    m_clock->acknowledgedBytes(bytes);
}

void SimBridge::clockEndTransfer()
{
    if (!m_clock)
        return;
    m_clock->endTransfer();
    m_transfer.doneAt = m_clock->busTime();
}

void SimBridge::catchUp()
{
    const Transfer &t = m_transfer;
    if (m_clock && t.active && !t.completed && !t.held && t.doneAt <= m_clock->now())
        completeTransfer();
}

bool SimBridge::stillBusy(Transfer &t)
{
    if (t.completed)
        return false;
    if (t.held)
        return true;
    if (m_clock)
        return m_clock->now() < t.doneAt;
    if (t.pollsLeft <= 0)
        return false;
    --t.pollsLeft;
    return true;
}

void SimBridge::completeTransfer()
{
    if (!m_transfer.active || m_transfer.completed || m_transfer.held)
        return;
    m_transfer.completed = true;
    if (!m_transfer.isRead || m_transfer.status != StatusComplete)
        return;
    m_readBuffer = m_transfer.readData;
    // With auto read respond the chip sends the data by itself, and an empty
    // report when nothing arrived.
    if (m_autoRead) {
        if (m_readBuffer.isEmpty()) {
            QByteArray report(InputReportSize, 0);
            report[0] = char(ReadResponseReport);
            report[1] = char(StatusComplete);
            pushInput(report, m_transfer.doneAt);
        } else {
            pushReadData(int(m_readBuffer.size()), m_transfer.doneAt);
        }
    }
}

void SimBridge::pushReadData(int maximum, qint64 producedAt)
{
    // Force send with nothing buffered sends nothing.
    int left = qMin(maximum, int(m_readBuffer.size()));
    while (left > 0) {
        const int count = qMin(left, ReadResponseCapacity);
        QByteArray report(InputReportSize, 0);
        report[0] = char(ReadResponseReport);
        left -= count;
        const bool last = m_readBuffer.size() == count;
        report[1] = char(last ? StatusComplete : StatusBusy);
        report[2] = char(count);
        std::memcpy(report.data() + 3, m_readBuffer.constData(), size_t(count));
        m_readBuffer.remove(0, count);
        pushInput(report, producedAt);
    }
}

void SimBridge::pushStatus()
{
    QByteArray report(InputReportSize, 0);
    report[0] = char(StatusResponseReport);
    Transfer &t = m_transfer;
    if (!t.active) {
        report[1] = char(StatusIdle);
    } else if (stillBusy(t)) {
        report[1] = char(StatusBusy);
        report[2] = char(t.held ? BusyAddressNacked : t.isRead ? BusyReading : BusyWriting);
    } else {
        completeTransfer();
        const int bytesRead = t.isRead && t.status == StatusComplete ? int(t.readData.size()) : 0;
        report[1] = char(t.status);
        report[2] = char(t.detail);
        report[3] = char(t.retries >> 8);
        report[4] = char(t.retries);
        report[5] = char(bytesRead >> 8);
        report[6] = char(bytesRead);
        // Read out: the next status request finds the chip idle.
        t.active = false;
    }
    pushInput(report, clockNow());
}

void SimBridge::pushInput(const QByteArray &report, qint64 producedAt)
{
    InputReport input;
    input.bytes = report;
    if (m_clock)
        input.deliveredAt = m_clock->inputDeliveryTime(producedAt);
    m_input.push_back(input);
}

int SimBridge::takeInputReport(int generation, quint8 *data, int length, int timeoutMs)
{
    if (!reachable(generation) || !data || length < 1)
        return -1;
    if (m_clock)
        return takeTimedInput(data, length, timeoutMs);
    // Waiting for input lets simulated time pass: a transfer on the bus finishes.
    if (m_input.empty())
        completeTransfer();
    if (m_input.empty())
        return 0;
    const QByteArray report = m_input.front().bytes;
    m_input.pop_front();
    return copyOut(report, data, length);
}

int SimBridge::takeTimedInput(quint8 *data, int length, int timeoutMs)
{
    const qint64 deadline = m_clock->now() + qint64(qMax(0, timeoutMs)) * SimClock::NsPerMs;
    catchUp();
    // A transfer that ends while the host waits may send what it waits for.
    const Transfer &t = m_transfer;
    if (m_input.empty() && t.active && !t.completed && !t.held && t.doneAt <= deadline)
        completeTransfer();
    if (m_input.empty() || m_input.front().deliveredAt > deadline) {
        m_clock->waitFor(deadline - m_clock->now());
        return 0;
    }
    const InputReport input = m_input.front();
    m_input.pop_front();
    m_clock->receiveInputReport(input.deliveredAt);
    return copyOut(input.bytes, data, length);
}

int SimBridge::receiveSetFeature(int generation, const quint8 *data, int length)
{
    if (!reachable(generation) || !data || length < 1)
        return -1;
    if (m_clock) {
        m_clock->controlTransfer();
        catchUp();
    }
    m_hostReports.append(QByteArray(reinterpret_cast<const char *>(data), length));
    switch (data[0]) {
    case ResetReport:
        if (length < 2)
            return -1;
        // The chip restarts and enumerates anew: open handles go stale.
        resetConfiguration();
        ++m_generation;
        return length;
    case GpioConfigReport:
        if (length < 5)
            return -1;
        m_gpioDirection = data[1];
        m_gpioPushPull = data[2];
        m_gpioSpecial = data[3];
        m_gpioClockDivider = data[4];
        return length;
    case GpioSetReport:
        if (length < 3)
            return -1;
        m_outputLatch = quint8((m_outputLatch & ~data[2]) | (data[1] & data[2]));
        return length;
    case SmbusConfigReport: {
        if (length < 14)
            return -1;
        m_bitRate = quint32(data[1]) << 24 | quint32(data[2]) << 16 | quint32(data[3]) << 8 | data[4];
        m_ownAddress = data[5];
        m_autoRead = data[6] != 0;
        // Values out of the chip's range are ignored, as the chip does.
        const int writeTimeout = data[7] << 8 | data[8];
        const int readTimeout = data[9] << 8 | data[10];
        const int retries = data[12] << 8 | data[13];
        if (writeTimeout <= MaxChipTimeout)
            m_writeTimeout = quint16(writeTimeout);
        if (readTimeout <= MaxChipTimeout)
            m_readTimeout = quint16(readTimeout);
        m_sclLowTimeout = data[11] != 0;
        if (retries <= MaxChipRetries)
            m_retries = quint16(retries);
        if (m_clock)
            m_clock->setBitRate(m_bitRate);
        return length;
    }
    default:
        // Among others the one-time-programmable identity: never programmed here.
        return -1;
    }
}

int SimBridge::answerGetFeature(int generation, quint8 *data, int length)
{
    if (!reachable(generation) || !data || length < 1)
        return -1;
    if (m_clock) {
        m_clock->controlTransfer();
        catchUp();
    }
    QByteArray report;
    report.append(char(data[0]));
    switch (data[0]) {
    case GpioConfigReport:
        report.append(char(m_gpioDirection));
        report.append(char(m_gpioPushPull));
        report.append(char(m_gpioSpecial));
        report.append(char(m_gpioClockDivider));
        break;
    case GpioGetReport:
        report.append(char(latch()));
        break;
    case VersionReport:
        report.append(char(PartNumber));
        report.append(char(DeviceVersion));
        break;
    case SmbusConfigReport:
        report.append(char(m_bitRate >> 24));
        report.append(char(m_bitRate >> 16));
        report.append(char(m_bitRate >> 8));
        report.append(char(m_bitRate));
        report.append(char(m_ownAddress));
        report.append(char(m_autoRead ? 1 : 0));
        report.append(char(m_writeTimeout >> 8));
        report.append(char(m_writeTimeout));
        report.append(char(m_readTimeout >> 8));
        report.append(char(m_readTimeout));
        report.append(char(m_sclLowTimeout ? 1 : 0));
        report.append(char(m_retries >> 8));
        report.append(char(m_retries));
        break;
    case ManufacturerStringReport:
        report = stringDescriptor(data[0], QStringLiteral("Simulation"));
        break;
    case ProductStringReport:
        report = stringDescriptor(data[0], m_product);
        break;
    case SerialStringReport:
        report = stringDescriptor(data[0], m_serial);
        break;
    default:
        return -1;
    }
    return copyOut(report, data, length);
}
