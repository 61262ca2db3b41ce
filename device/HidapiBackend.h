#pragma once

#include "HidBackend.h"

// The real bridge through the operating system's HID stack. Nothing of that
// stack leaks out of the implementation file.
class HidapiBackend : public HidBackend
{
public:
    HidapiBackend();

    int deviceCount(quint16 vendorId, quint16 productId) override;
    std::unique_ptr<HidDevice> open(int index, quint16 vendorId, quint16 productId) override;

private:
    bool m_initialised = false;
};
