#pragma once

#include "HidBackend.h"

#include <memory>

class SimBridge;

// Shows the simulated bridge to the HidSmbus_* layer as the attached USB
// device(s) with the bridge's ids, while it is plugged in.
class SimHidBackend : public HidBackend
{
public:
    explicit SimHidBackend(std::shared_ptr<SimBridge> bridge);

    int deviceCount(quint16 vendorId, quint16 productId) override;
    std::unique_ptr<HidDevice> open(int index, quint16 vendorId, quint16 productId) override;

    // How many identical bridges appear attached (default 1); every index
    // opens the same simulated bridge.
    void setAttachedCount(int count) { m_attached = qMax(0, count); }

    std::shared_ptr<SimBridge> bridge() const { return m_bridge; }

    // Installs a backend for this bridge as the one HidSmbus_* uses.
    static std::shared_ptr<SimHidBackend> install(std::shared_ptr<SimBridge> bridge);

private:
    std::shared_ptr<SimBridge> m_bridge;
    int m_attached = 1;
};
