#pragma once

#include "HidBackend.h"

// The real bridge through the operating system's HID stack. Nothing of that
// stack leaks out of the implementation file.
class HidapiBackend : public HidBackend
{
public:
    HidapiBackend();

    int deviceCount(quint16 vendorId, quint16 productId) override;
    bool enumerate(quint16 vendorId, quint16 productId, QList<HidDeviceInfo> *devices) override;
    std::unique_ptr<HidDevice> open(int index, quint16 vendorId, quint16 productId) override;
    QString openFailureDetail() const override { return m_openFailureDetail; }

    // The detail for a device node that could not be opened: on Linux, when
    // accessErrno says access was denied, how to install the access rule;
    // empty for any other cause.
    static QString accessDetail(const QString &path, int accessErrno);

private:
    bool m_initialised = false;
    QString m_openFailureDetail;
};
