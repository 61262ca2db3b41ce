#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Our HID-to-SMBus layer: drives the bridge chip through its HID reports on
// whatever HidBackend is installed. Every function returns HidSmbusOk (0) on
// success and another HidSmbusResult on failure; outputs are written only on
// success. Target addresses are in 8-bit (write) form: the 7-bit address
// shifted left, bit 0 clear. Multi-byte fields go to the chip most significant
// byte first.
//
// One transfer at a time: a write or read request starts it, the status
// request/response pair polls it, and read data is collected with
// HidSmbus_GetReadResponse. Input reports that arrive while waiting for a
// different one are kept (read data) or dropped (stale status), never mixed up.

struct HidSmbusBridge;
// An open bridge; valid from HidSmbus_Open to HidSmbus_Close.
using HidSmbusHandle = HidSmbusBridge *;

enum HidSmbusResult : int {
    HidSmbusOk = 0,
    HidSmbusDeviceNotFound = 1,   // no bridge at that index, or it could not be opened
    HidSmbusInvalidHandle = 2,    // null, closed or never opened
    HidSmbusInvalidParameter = 3, // out of the chip's range; nothing was sent
    HidSmbusDeviceIoFailed = 4,   // the HID call failed, e.g. the bridge was unplugged
    HidSmbusReadTimedOut = 5,     // the awaited input report did not come within the response time-out
    HidSmbusBadResponse = 6,      // an input report that cannot be what the chip sends
};

// Status of the current transfer, as reported by the chip.
enum HidSmbusTransferStatus : quint8 {
    HidSmbusIdle = 0, // no transfer since the last status read-out
    HidSmbusBusy = 1,
    HidSmbusComplete = 2,
    HidSmbusError = 3, // completed with an error (detailed status says which)
};

// Detailed status when complete or in error.
enum HidSmbusDetailedStatus : quint8 {
    HidSmbusTimeoutAddressNacked = 0x00,
    HidSmbusTimeoutBusNotFree = 0x01,
    HidSmbusArbitrationLost = 0x02,
    HidSmbusReadIncomplete = 0x03,
    HidSmbusWriteIncomplete = 0x04,
    HidSmbusSucceeded = 0x05,
};

constexpr int HidSmbusMaxWriteLength = 61; // data bytes of one write transfer
constexpr int HidSmbusMaxReadLength = 512; // bytes of one read transfer
constexpr int HidSmbusMaxRetries = 1000;   // transfer retries; 0 means no limit

// The number of attached bridges with these USB ids (0 when enumeration fails).
int HidSmbus_GetNumDevices(quint32 *numDevices, quint16 vendorId, quint16 productId);

// One attached bridge as enumeration shows it, strings as ASCII (other
// characters become '?').
struct HidSmbusDeviceInfo {
    QString productString;
    QString serialString;
};

// Every attached bridge with these USB ids, in the order HidSmbus_Open
// counts them. No bridge is opened and nothing is sent to any.
int HidSmbus_ListDevices(QList<HidSmbusDeviceInfo> *devices, quint16 vendorId, quint16 productId);

// Opens the deviceIndex-th attached bridge with these ids. The response
// time-out starts at 1000 ms, auto read respond at the chip's default (off).
int HidSmbus_Open(HidSmbusHandle *device, quint32 deviceIndex, quint16 vendorId, quint16 productId);

// Opens the attached bridge with these ids whose serial string is serial
// (compared exactly); HidSmbusDeviceNotFound when none has it.
int HidSmbus_OpenBySerial(HidSmbusHandle *device, const QString &serial, quint16 vendorId, quint16 productId);

// Releases the handle, also when the bridge is gone.
int HidSmbus_Close(HidSmbusHandle device);

// The complete SMBus configuration. bitRate in Hz (at most 400000);
// ownAddress the bridge's own 8-bit address (even); autoReadRespond: the chip
// pushes read data by itself when a read completes; write/read time-outs in ms
// (0 = none, at most 1000); transferRetries: retries of a NACKed address
// (0 = no limit, at most 1000).
int HidSmbus_SetSmbusConfig(HidSmbusHandle device, quint32 bitRate, quint8 ownAddress, bool autoReadRespond,
                            quint16 writeTimeoutMs, quint16 readTimeoutMs, bool sclLowTimeout, quint16 transferRetries);

// How long HidSmbus_GetTransferStatusResponse and HidSmbus_GetReadResponse
// wait for the chip's input report, in ms (0: only what has arrived).
int HidSmbus_SetTimeouts(HidSmbusHandle device, quint32 responseTimeoutMs);

// GPIO pin configuration, bit n = GPIO n: direction 1 = output, mode 1 =
// push-pull; specialFunction and clockDivider as the chip defines them.
int HidSmbus_SetGpioConfig(HidSmbusHandle device, quint8 direction, quint8 mode, quint8 specialFunction,
                           quint8 clockDivider);

// Drives the output pins selected by mask to the levels in value.
int HidSmbus_WriteLatch(HidSmbusHandle device, quint8 value, quint8 mask);

// The level of every GPIO pin, bit n = GPIO n.
int HidSmbus_ReadLatch(HidSmbusHandle device, quint8 *latchValue);

// The product / serial string as ASCII (other characters become '?'): at
// most bufferSize bytes are written, NUL-terminated when there is room;
// *length receives the number of characters (without the NUL).
int HidSmbus_GetProductString(HidSmbusHandle device, char *buffer, int bufferSize, int *length);
int HidSmbus_GetSerialString(HidSmbusHandle device, char *buffer, int bufferSize, int *length);

// Starts writing 1..61 bytes to the target.
int HidSmbus_WriteRequest(HidSmbusHandle device, quint8 targetAddress, const quint8 *buffer, int numBytes);

// Starts reading 1..512 bytes from the target.
int HidSmbus_ReadRequest(HidSmbusHandle device, quint8 targetAddress, int numBytes);

// Asks the chip for the status of the current transfer.
int HidSmbus_TransferStatusRequest(HidSmbusHandle device);

// Waits for the chip's answer to the status request: status (HidSmbusTransferStatus),
// detailed status (HidSmbusDetailedStatus when complete or in error), the
// retries done and the bytes read so far.
int HidSmbus_GetTransferStatusResponse(HidSmbusHandle device, quint8 *status, quint8 *detailedStatus,
                                       quint16 *numRetries, quint16 *bytesRead);

// Delivers read data of the current read: at most bufferSize bytes into
// buffer; *numBytesRead is what this call delivered and *status the transfer
// status that came with it (HidSmbusBusy while more data of the same report
// is held back because the buffer was too small). Waits for the next data
// report up to the response time-out; when auto read respond is off it asks
// the chip for the data first.
int HidSmbus_GetReadResponse(HidSmbusHandle device, quint8 *status, quint8 *buffer, int bufferSize, int *numBytesRead);

// Abandons the current transfer, so that a transfer that never ends does not
// block the next one.
int HidSmbus_CancelTransfer(HidSmbusHandle device);
