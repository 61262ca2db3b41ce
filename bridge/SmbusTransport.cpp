#include "SmbusTransport.h"

#include <climits>
#include <cstring>

namespace {

constexpr quint32 BitRate = 100000;
constexpr quint8 OwnAddress = 0x02;

// Controller commands.
constexpr quint8 OpenBlockCommand = 0x11;
constexpr quint8 BlockDataCommand = 0x13;
constexpr quint8 FirmwareVersionCommand = 0x1C;
// Older controllers do not know the version command; they keep an identity
// byte at 0xEE80 of their memory, read after [0x10, 0xEE, 0x80].
constexpr quint8 ReadMemoryCommand = 0x10;
constexpr quint8 OldIdentityHigh = 0xEE;
constexpr quint8 OldIdentityLow = 0x80;
constexpr quint8 OldIdentityVersionA = 0x5A;
constexpr quint8 OldIdentityVersionB = 0x07;

constexpr int EepromSize = 0x10000;

// Bus time of a transfer: 9 bit times per byte (the address byte included)
// plus the start and stop conditions.
constexpr int BitsPerByte = 9;
constexpr int StartStopBits = 2;
// USB frames between a request leaving the host and its answer arriving:
// the request's frame and the answer's.
constexpr int RoundTripFrameMs = 2;

// How long a read of n bytes that goes well takes until its data is at the
// host, in whole milliseconds.
int expectedReadMs(int n)
{
    const qint64 bits = StartStopBits + qint64(BitsPerByte) * (1 + n);
    return int((bits * 1000 + BitRate - 1) / BitRate) + RoundTripFrameMs;
}

} // namespace

SmbusTransport::SmbusTransport()
{
    m_steady.start();
}

SmbusTransport::~SmbusTransport()
{
    close();
}

int SmbusTransport::attachedBridgeCount()
{
    quint32 count = 0;
    if (HidSmbus_GetNumDevices(&count, AmplifierBus::VendorId, AmplifierBus::ProductId) != HidSmbusOk)
        return 0;
    return int(qMin<quint32>(count, INT_MAX));
}

QList<HidSmbusDeviceInfo> SmbusTransport::attachedBridges()
{
    QList<HidSmbusDeviceInfo> bridges;
    if (HidSmbus_ListDevices(&bridges, AmplifierBus::VendorId, AmplifierBus::ProductId) != HidSmbusOk)
        bridges.clear();
    return bridges;
}

bool SmbusTransport::open()
{
    close();
    HidSmbusHandle handle = nullptr;
    if (HidSmbus_Open(&handle, 0, AmplifierBus::VendorId, AmplifierBus::ProductId) != HidSmbusOk)
        return false;
    m_handle = handle;
    // Unknown until this transport configures the bridge.
    m_autoReadRespond = false;
    return true;
}

bool SmbusTransport::openSerial(const QString &serial)
{
    close();
    HidSmbusHandle handle = nullptr;
    if (HidSmbus_OpenBySerial(&handle, serial, AmplifierBus::VendorId, AmplifierBus::ProductId) != HidSmbusOk)
        return false;
    m_handle = handle;
    m_autoReadRespond = false;
    return true;
}

void SmbusTransport::close()
{
    if (m_handle)
        HidSmbus_Close(m_handle);
    m_handle = nullptr;
}

bool SmbusTransport::isOpen() const
{
    return m_handle != nullptr;
}

void SmbusTransport::configureBridge(quint16 transferRetries)
{
    // The result is not used: a bridge that cannot be configured fails its
    // next transfer anyway.
    m_autoReadRespond = HidSmbus_SetSmbusConfig(m_handle, BitRate, OwnAddress, true, 0, 0, false, transferRetries)
        == HidSmbusOk;
}

void SmbusTransport::setResponseTimeout(int milliseconds)
{
    m_responseTimeoutMs = qMax(0, milliseconds);
    HidSmbus_SetTimeouts(m_handle, quint32(m_responseTimeoutMs));
}

void SmbusTransport::configureGpio()
{
    HidSmbus_SetGpioConfig(m_handle, 0x01, 0x01, 0x00, 0x00);
}

void SmbusTransport::writeLatch(quint8 value, quint8 mask)
{
    HidSmbus_WriteLatch(m_handle, value, mask);
}

bool SmbusTransport::readLatch(quint8 *latch)
{
    return HidSmbus_ReadLatch(m_handle, latch) == HidSmbusOk;
}

bool SmbusTransport::productString(QString *text)
{
    char buffer[256];
    int length = 0;
    if (HidSmbus_GetProductString(m_handle, buffer, sizeof buffer, &length) != HidSmbusOk)
        return false;
    *text = QString::fromLatin1(buffer, length);
    return true;
}

bool SmbusTransport::serialString(QString *text)
{
    char buffer[256];
    int length = 0;
    if (HidSmbus_GetSerialString(m_handle, buffer, sizeof buffer, &length) != HidSmbusOk)
        return false;
    *text = QString::fromLatin1(buffer, length);
    return true;
}

bool SmbusTransport::waitTransfer()
{
    if (!m_handle)
        return false;
    const qint64 deadline = now() + m_responseTimeoutMs;
    for (;;) {
        quint8 status = HidSmbusIdle;
        quint8 detail = 0;
        quint16 retries = 0;
        quint16 bytesRead = 0;
        if (HidSmbus_TransferStatusRequest(m_handle) != HidSmbusOk)
            return false;
        if (HidSmbus_GetTransferStatusResponse(m_handle, &status, &detail, &retries, &bytesRead) != HidSmbusOk) {
            HidSmbus_CancelTransfer(m_handle);
            return false;
        }
        if (status == HidSmbusComplete)
            return true;
        if (status == HidSmbusError)
            return false;
        // Idle or busy: poll again, without delay, until the deadline. An
        // abandoned transfer is cancelled so that it cannot hold up the next one.
        if (now() >= deadline) {
            HidSmbus_CancelTransfer(m_handle);
            return false;
        }
    }
}

bool SmbusTransport::writeFrame(quint8 address, int n)
{
    if (!m_handle || n < 1 || n > TransmitBufferSize)
        return false;
    const bool ok = HidSmbus_WriteRequest(m_handle, address, m_transmit.data(), n) == HidSmbusOk && waitTransfer();
    notify(TransferKind::Write, address, m_transmit.data(), n, ok);
    return ok;
}

bool SmbusTransport::writeFrame(quint8 address, const QByteArray &frame)
{
    if (frame.isEmpty() || frame.size() > TransmitBufferSize)
        return false;
    std::memcpy(m_transmit.data(), frame.constData(), size_t(frame.size()));
    return writeFrame(address, int(frame.size()));
}

bool SmbusTransport::writeControllerBlock(const QByteArray &data, quint16 startAddress)
{
    configureBridge(BlockWriteRetries);
    m_transmit[0] = OpenBlockCommand;
    m_transmit[1] = quint8(startAddress >> 8);
    m_transmit[2] = quint8(startAddress);
    // The controller takes the data even when it missed the opening frame, so
    // only an empty block is judged by it.
    const bool opened = writeFrame(AmplifierBus::ControllerAddress, 3);
    if (data.isEmpty())
        return opened;

    quint16 address = startAddress;
    for (int offset = 0; offset < data.size(); offset += ChunkSize) {
        const int count = qMin(ChunkSize, int(data.size()) - offset);
        m_transmit[0] = BlockDataCommand;
        m_transmit[1] = quint8(address >> 8);
        m_transmit[2] = quint8(address);
        std::memcpy(m_transmit.data() + 3, data.constData() + offset, size_t(count));
        if (!writeFrame(AmplifierBus::ControllerAddress, 3 + count))
            return false;
        address = quint16(address + ChunkSize);
    }
    return true;
}

QVector<SmbusTransport::Span> SmbusTransport::eepromChunks(int length, quint16 startAddress)
{
    QVector<Span> chunks;
    int address = startAddress;
    int offset = 0;
    while (offset < length) {
        // A chunk ends at the next 32-byte boundary: the EEPROM's pages are a
        // multiple of 32 bytes and a write crossing a page end would wrap
        // round to the start of that page.
        const int count = qMin(ChunkSize - address % ChunkSize, length - offset);
        chunks.append({offset, count});
        address += count;
        offset += count;
    }
    return chunks;
}

bool SmbusTransport::writeEepromBlock(const QByteArray &data, quint16 startAddress)
{
    // Past the last address the EEPROM would wrap round and overwrite its start.
    if (int(startAddress) + data.size() > EepromSize)
        return false;
    configureBridge(BlockWriteRetries);
    for (const Span &chunk : eepromChunks(int(data.size()), startAddress)) {
        if (!writeEepromChunk(data, startAddress, chunk))
            return false;
    }
    return true;
}

bool SmbusTransport::writeEepromChunks(const QByteArray &data, quint16 startAddress, const QVector<Span> &chunks)
{
    if (int(startAddress) + data.size() > EepromSize)
        return false;
    for (const Span &chunk : chunks) {
        if (chunk.offset < 0 || chunk.length < 1 || chunk.offset + chunk.length > data.size()
            || chunk.length > ChunkSize - (startAddress + chunk.offset) % ChunkSize)
            return false;
    }
    if (chunks.isEmpty())
        return true;
    configureBridge(BlockWriteRetries);
    for (const Span &chunk : chunks) {
        if (!writeEepromChunk(data, startAddress, chunk))
            return false;
    }
    return true;
}

bool SmbusTransport::writeEepromChunk(const QByteArray &data, quint16 startAddress, const Span &chunk)
{
    const int address = startAddress + chunk.offset;
    m_transmit[0] = quint8(address >> 8);
    m_transmit[1] = quint8(address);
    std::memcpy(m_transmit.data() + 2, data.constData() + chunk.offset, size_t(chunk.length));
    return writeFrame(AmplifierBus::EepromAddress, 2 + chunk.length);
}

bool SmbusTransport::setEepromAddress(quint16 address)
{
    m_transmit[0] = quint8(address >> 8);
    m_transmit[1] = quint8(address);
    return writeFrame(AmplifierBus::EepromAddress, 2);
}

bool SmbusTransport::readFrom(quint8 target, int n, QByteArray *data)
{
    if (!m_handle || !data || n < 1 || n > ReceiveBufferSize)
        return false;
    int received = 0;
    const bool ok = readInto(target, n, &received);
    notify(TransferKind::Read, target, m_receive.data(), received, ok);
    if (!ok)
        return false;
    *data = QByteArray(reinterpret_cast<const char *>(m_receive.data()), n);
    return true;
}

bool SmbusTransport::readInto(quint8 target, int n, int *received)
{
    *received = 0;
    if (HidSmbus_ReadRequest(m_handle, target, n) != HidSmbusOk)
        return false;
    bool complete = false;
    if (!awaitReadData(n, received, &complete))
        return false;
    const qint64 deadline = now() + m_responseTimeoutMs;
    while (!complete && *received < n) {
        quint8 status = HidSmbusIdle;
        int delivered = 0;
        // The buffer offered is only what is still missing, so a bridge that
        // sends more than was asked cannot overrun the receive buffer.
        if (HidSmbus_GetReadResponse(m_handle, &status, m_receive.data() + *received, n - *received, &delivered)
            != HidSmbusOk)
            return false;
        *received += delivered;
        if (status == HidSmbusError || status > HidSmbusError)
            return false;
        if (status == HidSmbusComplete)
            break;
        if (*received < n && now() >= deadline)
            return false;
    }
    // A read that ends early would hand on bytes that never arrived.
    return *received == n;
}

bool SmbusTransport::awaitReadData(int n, int *received, bool *complete)
{
    // With auto read respond the bridge sends the data by itself as soon as
    // the read is over on the bus, so a read that goes well needs no status
    // poll: wait for its data first, as long as the read takes. Status polls
    // would only delay the data, which queues behind their answers. When
    // nothing came by then (the target refused its address and the bridge is
    // retrying, or gave up and sends no data) the transfer is polled as usual.
    if (m_autoReadRespond) {
        quint8 status = HidSmbusIdle;
        int delivered = 0;
        HidSmbus_SetTimeouts(m_handle, quint32(qMin(m_responseTimeoutMs, expectedReadMs(n))));
        const int result = HidSmbus_GetReadResponse(m_handle, &status, m_receive.data(), n, &delivered);
        HidSmbus_SetTimeouts(m_handle, quint32(m_responseTimeoutMs));
        if (result == HidSmbusOk) {
            *received = delivered;
            *complete = status == HidSmbusComplete;
            return status < HidSmbusError;
        }
        if (result != HidSmbusReadTimedOut)
            return false;
    }
    return waitTransfer();
}

bool SmbusTransport::readEeprom(quint16 startAddress, int length, QByteArray *data)
{
    if (!data || length < 0 || int(startAddress) + length > EepromSize)
        return false;
    if (!setEepromAddress(startAddress))
        return false;
    QByteArray bytes;
    bytes.reserve(length);
    while (bytes.size() < length) {
        QByteArray piece;
        if (!readFrom(AmplifierBus::EepromAddress, qMin(ChunkSize, length - int(bytes.size())), &piece))
            return false;
        bytes += piece;
    }
    *data = bytes;
    return true;
}

char SmbusTransport::queryFirmwareVersion()
{
    configureBridge(FirmwareQueryRetries);
    setResponseTimeout(ResponseTimeoutMs);
    m_transmit[0] = FirmwareVersionCommand;
    QByteArray reply;
    if (writeFrame(AmplifierBus::ControllerAddress, 1))
        return readFrom(AmplifierBus::ControllerAddress, 1, &reply) ? reply.at(0) : '?';

    // An older controller: ask for its identity byte instead.
    configureBridge(FirmwareQueryRetries);
    setResponseTimeout(ResponseTimeoutMs);
    m_transmit[0] = ReadMemoryCommand;
    m_transmit[1] = OldIdentityHigh;
    m_transmit[2] = OldIdentityLow;
    if (!writeFrame(AmplifierBus::ControllerAddress, 3) || !readFrom(AmplifierBus::ControllerAddress, 1, &reply))
        return '?';
    switch (quint8(reply.at(0))) {
    case OldIdentityVersionA:
        return 'A';
    case OldIdentityVersionB:
        return 'B';
    default:
        return '?';
    }
}

void SmbusTransport::setTransferObserver(TransferObserver observer)
{
    m_observer = std::move(observer);
}

void SmbusTransport::notify(TransferKind kind, quint8 address, const quint8 *bytes, int n, bool ok)
{
    if (m_observer)
        m_observer(kind, address, QByteArray(reinterpret_cast<const char *>(bytes), qMax(0, n)), ok);
}

void SmbusTransport::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 SmbusTransport::now() const
{
    return m_clock ? m_clock() : m_steady.elapsed();
}
