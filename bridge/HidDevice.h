#pragma once

#include <QString>
#include <QtGlobal>

// One open HID device that speaks in numbered reports: byte 0 of every buffer
// is the report id and every length includes it. A call that fails (for
// example because the device was unplugged) returns -1 or false; once a device
// has failed that way the caller should close it.
class HidDevice
{
public:
    virtual ~HidDevice() = default;

    // Sends one output report on the interrupt OUT pipe.
    // Returns the bytes written, or -1.
    virtual int writeReport(const quint8 *data, int length) = 0;

    // Reads one input report into data; a report longer than length is cut.
    // Waits at most timeoutMs milliseconds (0: only what is already there).
    // Returns the bytes read, 0 on time-out, or -1.
    virtual int readReport(quint8 *data, int length, int timeoutMs) = 0;

    // Sends one feature report. Returns the bytes sent, or -1.
    virtual int sendFeatureReport(const quint8 *data, int length) = 0;

    // Gets the feature report whose id the caller put in data[0].
    // Returns the bytes received including the id, or -1.
    virtual int getFeatureReport(quint8 *data, int length) = 0;

    // The device's USB product and serial strings.
    virtual bool productString(QString *text) = 0;
    virtual bool serialString(QString *text) = 0;
};
