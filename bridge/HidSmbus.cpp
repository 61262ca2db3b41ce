#include "HidSmbus.h"

#include "HidBackend.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <set>

// The chip's report ids.
namespace Report {
constexpr quint8 GpioConfig = 0x02;
constexpr quint8 GpioGet = 0x03;
constexpr quint8 GpioSet = 0x04;
constexpr quint8 SmbusConfig = 0x06;
constexpr quint8 ReadRequest = 0x10;
constexpr quint8 ReadForceSend = 0x12;
constexpr quint8 ReadResponse = 0x13;
constexpr quint8 WriteRequest = 0x14;
constexpr quint8 StatusRequest = 0x15;
constexpr quint8 StatusResponse = 0x16;
constexpr quint8 CancelTransfer = 0x17;
} // namespace Report

namespace {

// Input reports travel as full 64-byte packets, the id included.
constexpr int InputReportSize = 64;
// Data bytes one read response report can carry.
constexpr int ReadResponseCapacity = 61;
// Read data reports kept while waiting for a status answer; a 512-byte read
// needs nine.
constexpr size_t MaxHeldReadReports = 32;
// Unrelated input reports skipped while waiting for a wanted one, so that a
// chattering device cannot keep a call busy for ever.
constexpr int MaxSkippedReports = 256;
constexpr quint32 MaxBitRate = 400000;
constexpr quint16 MaxChipTimeoutMs = 1000;

struct ReadReport {
    quint8 status = 0;
    QByteArray data;
};

} // namespace

struct HidSmbusBridge {
    std::unique_ptr<HidDevice> device;
    int responseTimeoutMs = 1000;
    bool autoReadRespond = false;
    // Bytes of the current read not yet delivered to the caller.
    int readOutstanding = 0;
    // Read data that arrived while a status answer was awaited.
    std::deque<ReadReport> heldReads;
    // The undelivered rest of a data report the caller's buffer could not take.
    ReadReport partial;
};

namespace {

std::set<HidSmbusBridge *> &openBridges()
{
    static std::set<HidSmbusBridge *> bridges;
    return bridges;
}

bool isOpen(HidSmbusHandle device)
{
    return device && openBridges().count(device) != 0;
}

bool sendOutput(HidSmbusBridge *bridge, const quint8 *report, int length)
{
    return bridge->device->writeReport(report, length) == length;
}

bool sendFeature(HidSmbusBridge *bridge, const quint8 *report, int length)
{
    return bridge->device->sendFeatureReport(report, length) == length;
}

void forgetReadData(HidSmbusBridge *bridge)
{
    bridge->heldReads.clear();
    bridge->partial = ReadReport();
    bridge->readOutstanding = 0;
}

// Decodes a data report; false when its length field exceeds what one report carries.
bool decodeReadReport(const quint8 *report, int received, ReadReport *out)
{
    const int length = report[2];
    if (length > ReadResponseCapacity || received < 3 + length)
        return false;
    out->status = report[1];
    out->data = QByteArray(reinterpret_cast<const char *>(report + 3), length);
    return true;
}

// Reads input reports until one with the wanted id arrives, within the
// response time-out. Read data met on the way is kept; anything else dropped.
// *length receives the size of the report found.
int awaitReport(HidSmbusBridge *bridge, quint8 wanted, int minimumLength, quint8 *report, int *length)
{
    QElapsedTimer timer;
    timer.start();
    for (int skipped = 0; skipped <= MaxSkippedReports; ++skipped) {
        const int left = int(qMax<qint64>(0, bridge->responseTimeoutMs - timer.elapsed()));
        std::memset(report, 0, InputReportSize);
        const int received = bridge->device->readReport(report, InputReportSize, left);
        if (received < 0)
            return HidSmbusDeviceIoFailed;
        if (received == 0)
            return HidSmbusReadTimedOut;
        if (report[0] == wanted) {
            *length = received;
            return received >= minimumLength ? HidSmbusOk : HidSmbusBadResponse;
        }
        if (report[0] == Report::ReadResponse) {
            ReadReport held;
            if (decodeReadReport(report, received, &held) && bridge->heldReads.size() < MaxHeldReadReports)
                bridge->heldReads.push_back(held);
        }
    }
    return HidSmbusReadTimedOut;
}

int getString(HidSmbusHandle device, bool serial, char *buffer, int bufferSize, int *length)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    if (!buffer || bufferSize < 1 || !length)
        return HidSmbusInvalidParameter;
    QString text;
    const bool ok = serial ? device->device->serialString(&text) : device->device->productString(&text);
    if (!ok)
        return HidSmbusDeviceIoFailed;
    const int count = qMin(int(text.size()), bufferSize);
    for (int i = 0; i < count; ++i) {
        const ushort c = text.at(i).unicode();
        buffer[i] = c < 0x80 ? char(c) : '?';
    }
    if (count < bufferSize)
        buffer[count] = '\0';
    *length = count;
    return HidSmbusOk;
}

} // namespace

int HidSmbus_GetNumDevices(quint32 *numDevices, quint16 vendorId, quint16 productId)
{
    if (!numDevices)
        return HidSmbusInvalidParameter;
    const int count = HidBackend::current()->deviceCount(vendorId, productId);
    if (count < 0) {
        *numDevices = 0;
        return HidSmbusDeviceIoFailed;
    }
    *numDevices = quint32(count);
    return HidSmbusOk;
}

namespace {

// Makes an opened device a bridge handle.
HidSmbusHandle adopt(std::unique_ptr<HidDevice> hid)
{
    // Drop input reports left over from an earlier user of the bridge: the chip
    // may have queued a status or an empty data report.
    quint8 report[InputReportSize];
    for (int i = 0; i < MaxSkippedReports && hid->readReport(report, InputReportSize, 0) > 0; ++i) {}
    auto *bridge = new HidSmbusBridge;
    bridge->device = std::move(hid);
    openBridges().insert(bridge);
    return bridge;
}

QString asciiOnly(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() >= 0x80)
            c = QLatin1Char('?');
    }
    return out;
}

} // namespace

int HidSmbus_ListDevices(QList<HidSmbusDeviceInfo> *devices, quint16 vendorId, quint16 productId)
{
    if (!devices)
        return HidSmbusInvalidParameter;
    devices->clear();
    QList<HidDeviceInfo> found;
    if (!HidBackend::current()->enumerate(vendorId, productId, &found))
        return HidSmbusDeviceIoFailed;
    for (const HidDeviceInfo &info : qAsConst(found))
        devices->append({asciiOnly(info.productString), asciiOnly(info.serialString)});
    return HidSmbusOk;
}

int HidSmbus_Open(HidSmbusHandle *device, quint32 deviceIndex, quint16 vendorId, quint16 productId)
{
    if (!device || deviceIndex > quint32(INT_MAX))
        return HidSmbusInvalidParameter;
    std::unique_ptr<HidDevice> hid = HidBackend::current()->open(int(deviceIndex), vendorId, productId);
    if (!hid)
        return HidSmbusDeviceNotFound;
    *device = adopt(std::move(hid));
    return HidSmbusOk;
}

int HidSmbus_OpenBySerial(HidSmbusHandle *device, const QString &serial, quint16 vendorId, quint16 productId)
{
    if (!device)
        return HidSmbusInvalidParameter;
    const std::shared_ptr<HidBackend> backend = HidBackend::current();
    QList<HidDeviceInfo> found;
    if (!backend->enumerate(vendorId, productId, &found))
        return HidSmbusDeviceIoFailed;
    for (int i = 0; i < found.size(); ++i) {
        if (asciiOnly(found.at(i).serialString) != serial)
            continue;
        std::unique_ptr<HidDevice> hid = backend->open(i, vendorId, productId);
        // The list may have changed between enumerating and opening: only the
        // bridge asked for will do.
        QString opened;
        if (!hid || !hid->serialString(&opened) || asciiOnly(opened) != serial)
            return HidSmbusDeviceNotFound;
        *device = adopt(std::move(hid));
        return HidSmbusOk;
    }
    return HidSmbusDeviceNotFound;
}

int HidSmbus_Close(HidSmbusHandle device)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    openBridges().erase(device);
    delete device;
    return HidSmbusOk;
}

int HidSmbus_SetSmbusConfig(HidSmbusHandle device, quint32 bitRate, quint8 ownAddress, bool autoReadRespond,
                            quint16 writeTimeoutMs, quint16 readTimeoutMs, bool sclLowTimeout, quint16 transferRetries)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    if (bitRate == 0 || bitRate > MaxBitRate || (ownAddress & 0x01) || writeTimeoutMs > MaxChipTimeoutMs
        || readTimeoutMs > MaxChipTimeoutMs || transferRetries > HidSmbusMaxRetries)
        return HidSmbusInvalidParameter;
    const quint8 report[14] = {
        Report::SmbusConfig,
        quint8(bitRate >> 24),
        quint8(bitRate >> 16),
        quint8(bitRate >> 8),
        quint8(bitRate),
        ownAddress,
        quint8(autoReadRespond ? 1 : 0),
        quint8(writeTimeoutMs >> 8),
        quint8(writeTimeoutMs),
        quint8(readTimeoutMs >> 8),
        quint8(readTimeoutMs),
        quint8(sclLowTimeout ? 1 : 0),
        quint8(transferRetries >> 8),
        quint8(transferRetries),
    };
    if (!sendFeature(device, report, sizeof report))
        return HidSmbusDeviceIoFailed;
    device->autoReadRespond = autoReadRespond;
    return HidSmbusOk;
}

int HidSmbus_SetTimeouts(HidSmbusHandle device, quint32 responseTimeoutMs)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    if (responseTimeoutMs > quint32(INT_MAX))
        return HidSmbusInvalidParameter;
    device->responseTimeoutMs = int(responseTimeoutMs);
    return HidSmbusOk;
}

int HidSmbus_SetGpioConfig(HidSmbusHandle device, quint8 direction, quint8 mode, quint8 specialFunction,
                           quint8 clockDivider)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    const quint8 report[5] = {Report::GpioConfig, direction, mode, specialFunction, clockDivider};
    return sendFeature(device, report, sizeof report) ? HidSmbusOk : HidSmbusDeviceIoFailed;
}

int HidSmbus_WriteLatch(HidSmbusHandle device, quint8 value, quint8 mask)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    const quint8 report[3] = {Report::GpioSet, value, mask};
    return sendFeature(device, report, sizeof report) ? HidSmbusOk : HidSmbusDeviceIoFailed;
}

int HidSmbus_ReadLatch(HidSmbusHandle device, quint8 *latchValue)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    if (!latchValue)
        return HidSmbusInvalidParameter;
    quint8 report[2] = {Report::GpioGet, 0};
    const int received = device->device->getFeatureReport(report, sizeof report);
    if (received < 0)
        return HidSmbusDeviceIoFailed;
    if (received < 2 || report[0] != Report::GpioGet)
        return HidSmbusBadResponse;
    *latchValue = report[1];
    return HidSmbusOk;
}

int HidSmbus_GetProductString(HidSmbusHandle device, char *buffer, int bufferSize, int *length)
{
    return getString(device, false, buffer, bufferSize, length);
}

int HidSmbus_GetSerialString(HidSmbusHandle device, char *buffer, int bufferSize, int *length)
{
    return getString(device, true, buffer, bufferSize, length);
}

int HidSmbus_WriteRequest(HidSmbusHandle device, quint8 targetAddress, const quint8 *buffer, int numBytes)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    if ((targetAddress & 0x01) || !buffer || numBytes < 1 || numBytes > HidSmbusMaxWriteLength)
        return HidSmbusInvalidParameter;
    forgetReadData(device);
    quint8 report[3 + HidSmbusMaxWriteLength];
    report[0] = Report::WriteRequest;
    report[1] = targetAddress;
    report[2] = quint8(numBytes);
    std::memcpy(report + 3, buffer, size_t(numBytes));
    return sendOutput(device, report, 3 + numBytes) ? HidSmbusOk : HidSmbusDeviceIoFailed;
}

int HidSmbus_ReadRequest(HidSmbusHandle device, quint8 targetAddress, int numBytes)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    if ((targetAddress & 0x01) || numBytes < 1 || numBytes > HidSmbusMaxReadLength)
        return HidSmbusInvalidParameter;
    forgetReadData(device);
    const quint8 report[4] = {Report::ReadRequest, targetAddress, quint8(numBytes >> 8), quint8(numBytes)};
    if (!sendOutput(device, report, sizeof report))
        return HidSmbusDeviceIoFailed;
    device->readOutstanding = numBytes;
    return HidSmbusOk;
}

int HidSmbus_TransferStatusRequest(HidSmbusHandle device)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    // The second byte must be 1: "request status".
    const quint8 report[2] = {Report::StatusRequest, 0x01};
    return sendOutput(device, report, sizeof report) ? HidSmbusOk : HidSmbusDeviceIoFailed;
}

int HidSmbus_GetTransferStatusResponse(HidSmbusHandle device, quint8 *status, quint8 *detailedStatus,
                                       quint16 *numRetries, quint16 *bytesRead)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    if (!status || !detailedStatus || !numRetries || !bytesRead)
        return HidSmbusInvalidParameter;
    quint8 report[InputReportSize];
    int length = 0;
    const int result = awaitReport(device, Report::StatusResponse, 7, report, &length);
    if (result != HidSmbusOk)
        return result;
    if (report[1] > HidSmbusError)
        return HidSmbusBadResponse;
    *status = report[1];
    *detailedStatus = report[2];
    *numRetries = quint16(report[3] << 8 | report[4]);
    *bytesRead = quint16(report[5] << 8 | report[6]);
    return HidSmbusOk;
}

int HidSmbus_GetReadResponse(HidSmbusHandle device, quint8 *status, quint8 *buffer, int bufferSize, int *numBytesRead)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    if (!status || !buffer || bufferSize < 1 || !numBytesRead)
        return HidSmbusInvalidParameter;
    if (device->partial.data.isEmpty()) {
        if (!device->heldReads.empty()) {
            device->partial = device->heldReads.front();
            device->heldReads.pop_front();
        } else {
            if (!device->autoReadRespond) {
                // Without auto read respond the chip keeps the data until asked.
                const int wanted = qBound(1, device->readOutstanding, ReadResponseCapacity);
                const quint8 force[3] = {Report::ReadForceSend, quint8(wanted >> 8), quint8(wanted)};
                if (!sendOutput(device, force, sizeof force))
                    return HidSmbusDeviceIoFailed;
            }
            quint8 report[InputReportSize];
            int length = 0;
            const int result = awaitReport(device, Report::ReadResponse, 3, report, &length);
            if (result != HidSmbusOk)
                return result;
            ReadReport data;
            if (!decodeReadReport(report, length, &data))
                return HidSmbusBadResponse;
            device->partial = data;
        }
        if (device->partial.status > HidSmbusError)
            return HidSmbusBadResponse;
    }
    ReadReport &partial = device->partial;
    const int count = qMin(int(partial.data.size()), bufferSize);
    std::memcpy(buffer, partial.data.constData(), size_t(count));
    partial.data.remove(0, count);
    *status = partial.data.isEmpty() ? partial.status : quint8(HidSmbusBusy);
    *numBytesRead = count;
    device->readOutstanding = qMax(0, device->readOutstanding - count);
    return HidSmbusOk;
}

int HidSmbus_CancelTransfer(HidSmbusHandle device)
{
    if (!isOpen(device))
        return HidSmbusInvalidHandle;
    forgetReadData(device);
    const quint8 report[2] = {Report::CancelTransfer, 0x01};
    return sendOutput(device, report, sizeof report) ? HidSmbusOk : HidSmbusDeviceIoFailed;
}
