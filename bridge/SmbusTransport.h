#pragma once

#include "AmplifierBus.h"
#include "HidSmbus.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVector>

#include <array>
#include <functional>

// The SMBus transfers of the device link over one bridge: bridge set-up,
// single frames, chunked block writes to the controller and the EEPROM,
// reads, and the firmware version query. Every call blocks until its
// transfers are done and reports only success or failure; nothing here waits
// longer than the response time-out per transfer, also when the bridge is
// unplugged or the amplifier switched off.
//
// Owns the bridge handle (closed with the object), one transmit buffer that
// every write builds its frame in, and one receive buffer that reads
// accumulate into. Not thread-safe: one transfer at a time.
class SmbusTransport
{
public:
    // The longest frame: a controller chunk, 3 header bytes + 32 data bytes.
    static constexpr int TransmitBufferSize = 35;
    static constexpr int ReceiveBufferSize = 64;
    // Data bytes per block-write chunk and per EEPROM read.
    static constexpr int ChunkSize = 32;

    // Transfer retries of the bridge configurations: at connect, for the
    // firmware query, and for block writes (enough to carry a chunk through
    // the EEPROM's write cycle of the chunk before).
    static constexpr quint16 ConnectRetries = 3;
    static constexpr quint16 FirmwareQueryRetries = 1;
    static constexpr quint16 BlockWriteRetries = 200;
    // How long the bridge may take to answer and a transfer to complete, in ms.
    static constexpr int ResponseTimeoutMs = 2000;

    // A monotonic clock in milliseconds; replaceable so that the time-out can be tested.
    using Clock = std::function<qint64()>;

    SmbusTransport();
    ~SmbusTransport();
    SmbusTransport(const SmbusTransport &) = delete;
    SmbusTransport &operator=(const SmbusTransport &) = delete;

    // The number of attached bridges with our USB ids (0 when enumeration fails).
    static int attachedBridgeCount();
    // Every attached bridge with our USB ids, first to last, with its product
    // and serial strings as ASCII; empty when enumeration fails. Nothing is
    // opened or sent.
    static QList<HidSmbusDeviceInfo> attachedBridges();

    // Opens the first attached bridge (index 0). A transport already open is closed first.
    bool open();
    // Opens the attached bridge whose serial string is serial. A transport
    // already open is closed first.
    bool openSerial(const QString &serial);
    // Releases the bridge; harmless when not open.
    void close();
    bool isOpen() const;

    // Sets the complete SMBus configuration: 100000 bit/s, own address 0x02,
    // auto read respond on, no write, read or SCL-low time-outs, and the given
    // number of transfer retries. It stays in force for all later transfers.
    void configureBridge(quint16 transferRetries);
    // The bridge's response time-out, which also bounds how long waitTransfer
    // and a read wait for completion.
    void setResponseTimeout(int milliseconds = ResponseTimeoutMs);
    int responseTimeout() const { return m_responseTimeoutMs; }
    // GPIO0 a push-pull output, all others inputs, no special functions.
    void configureGpio();
    void writeLatch(quint8 value, quint8 mask);
    bool readLatch(quint8 *latch);
    // True when both power bits 0x10 and 0x20 of the latch are set.
    static bool isPoweredLatch(quint8 latch) { return (latch & 0x30) == 0x30; }
    // The bridge's product and serial strings, as ASCII.
    bool productString(QString *text);
    bool serialString(QString *text);

    // The shared transmit buffer (TransmitBufferSize bytes); a frame is built
    // in it from its first byte and sent with writeFrame(address, n).
    quint8 *transmitBuffer() { return m_transmit.data(); }

    // Polls the current transfer until it completes: true on completion,
    // false on an error status, a failed bridge call, or no completion within
    // the response time-out (the transfer is then cancelled).
    bool waitTransfer();

    // Sends the first n (1..TransmitBufferSize) bytes of the transmit buffer
    // to the target and waits for completion.
    bool writeFrame(quint8 address, int n);
    // Copies frame (1..TransmitBufferSize bytes) into the transmit buffer and sends it.
    bool writeFrame(quint8 address, const QByteArray &frame);

    // Writes data into the controller's parameter space at startAddress with
    // 200 retries: the opening frame [0x11, A high, A low], whose result only
    // counts when data is empty, then frames [0x13, A high, A low, up to 32
    // bytes] at A, A + 32, ... (16-bit arithmetic). The first failed frame
    // ends the block with false.
    bool writeControllerBlock(const QByteArray &data, quint16 startAddress);

    // Writes data into the EEPROM at startAddress with 200 retries, in frames
    // [A high, A low, up to 32 bytes] that never cross a 32-byte boundary (so
    // never an EEPROM page boundary). The first failed frame ends the block
    // with false; a block that would run past 0xFFFF is refused unsent.
    bool writeEepromBlock(const QByteArray &data, quint16 startAddress);

    // A run of bytes of a block: its offset from the block's start and its length.
    struct Span {
        int offset = 0;
        int length = 0;
        bool operator==(const Span &o) const { return offset == o.offset && length == o.length; }
    };
    // The chunks writeEepromBlock cuts a block of this length at startAddress
    // into, in order: each ends at the next 32-byte boundary or the block's end.
    static QVector<Span> eepromChunks(int length, quint16 startAddress);
    // Writes only the given spans of data into the EEPROM at startAddress,
    // in their order, each as one frame like writeEepromBlock's; nothing at
    // all, not even the bridge configuration, when there are none. A span
    // that would cross a 32-byte boundary or leave the data refuses the
    // whole call unsent. The first failed frame ends the block with false.
    bool writeEepromChunks(const QByteArray &data, quint16 startAddress, const QVector<Span> &chunks);

    // Sets the EEPROM's address pointer: sends [A high, A low] to it.
    bool setEepromAddress(quint16 address);

    // Reads exactly n (1..ReceiveBufferSize) bytes from the target into data.
    // A read that delivers fewer bytes, reports an error or does not finish
    // within the response time-out fails.
    bool readFrom(quint8 target, int n, QByteArray *data);

    // Reads length bytes of the EEPROM from startAddress: one address frame,
    // then sequential reads of up to 32 bytes that continue from the EEPROM's
    // address pointer.
    bool readEeprom(quint16 startAddress, int length, QByteArray *data);

    // The amplifier controller's firmware version character, '?' when unknown.
    // Sets 1 transfer retry (which stays in force) and the response time-out.
    char queryFirmwareVersion();

    // Replaces the clock that bounds waiting; null restores the steady clock.
    void setClock(Clock clock);

    // Told of every write and read transfer as it ends: a write with the
    // bytes it sent (also when it failed), a read with the bytes it delivered
    // (what arrived before a failure, possibly nothing). For transcripts;
    // null for none.
    enum class TransferKind { Write, Read };
    using TransferObserver = std::function<void(TransferKind kind, quint8 address, const QByteArray &bytes, bool ok)>;
    void setTransferObserver(TransferObserver observer);

private:
    qint64 now() const;
    // One chunk frame of an EEPROM block.
    bool writeEepromChunk(const QByteArray &data, quint16 startAddress, const Span &chunk);
    bool readInto(quint8 target, int n, int *received);
    // After a read request: waits until the read is over, taking its first
    // data where the bridge sends it unasked. False when the read failed.
    bool awaitReadData(int n, int *received, bool *complete);
    void notify(TransferKind kind, quint8 address, const quint8 *bytes, int n, bool ok);

    HidSmbusHandle m_handle = nullptr;
    std::array<quint8, TransmitBufferSize> m_transmit{};
    std::array<quint8, ReceiveBufferSize> m_receive{};
    int m_responseTimeoutMs = ResponseTimeoutMs;
    // The bridge was configured to send read data unasked.
    bool m_autoReadRespond = false;
    Clock m_clock;
    TransferObserver m_observer;
    QElapsedTimer m_steady;
};
