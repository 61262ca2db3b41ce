#pragma once

#include "HidDevice.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>

// What enumeration tells of one attached device without opening it.
struct HidDeviceInfo {
    QString productString;
    QString serialString;
};

// Finds and opens HID devices by USB vendor and product id. The HidSmbus_*
// layer reaches devices only through the backend installed here, so the real
// USB stack and the simulated bridge are interchangeable.
class HidBackend
{
public:
    virtual ~HidBackend() = default;

    // The number of attached devices with these ids, or -1 when the
    // enumeration itself failed.
    virtual int deviceCount(quint16 vendorId, quint16 productId) = 0;

    // Every attached device with these ids, in the order open() counts them;
    // false when the enumeration itself failed. The default knows no strings:
    // deviceCount() entries with empty ones.
    virtual bool enumerate(quint16 vendorId, quint16 productId, QList<HidDeviceInfo> *devices);

    // Opens the index-th attached device with these ids (0 = the first);
    // null on failure.
    virtual std::unique_ptr<HidDevice> open(int index, quint16 vendorId, quint16 productId) = 0;

    // Why the last open() failed, when the backend can tell something an
    // installer can act on (a missing access right); empty otherwise.
    virtual QString openFailureDetail() const { return QString(); }

    // The backend in use: the one installed last, else the real USB HID stack.
    static std::shared_ptr<HidBackend> current();
    // Replaces the backend for devices opened from now on; devices already
    // open keep working with the backend that opened them. Null restores the
    // real USB HID stack.
    static void install(std::shared_ptr<HidBackend> backend);
};
