#pragma once

#include "HidBackend.h"

#include <QList>

#include <memory>

class SimBridge;

// Shows simulated bridges to the HidSmbus_* layer as the attached USB devices
// with the bridge's ids: each bridge while it is plugged in, in the order
// they were given, with its product and serial strings.
class SimHidBackend : public HidBackend
{
public:
    explicit SimHidBackend(std::shared_ptr<SimBridge> bridge);
    explicit SimHidBackend(QList<std::shared_ptr<SimBridge>> bridges);

    int deviceCount(quint16 vendorId, quint16 productId) override;
    bool enumerate(quint16 vendorId, quint16 productId, QList<HidDeviceInfo> *devices) override;
    std::unique_ptr<HidDevice> open(int index, quint16 vendorId, quint16 productId) override;

    // With a single bridge: how many identical copies of it appear attached
    // (default 1); every index opens the same simulated bridge.
    void setAttachedCount(int count) { m_attached = qMax(0, count); }

    // The first bridge, and all of them.
    std::shared_ptr<SimBridge> bridge() const { return m_bridges.value(0); }
    const QList<std::shared_ptr<SimBridge>> &bridges() const { return m_bridges; }

    // Installs a backend for these bridges as the one HidSmbus_* uses.
    static std::shared_ptr<SimHidBackend> install(std::shared_ptr<SimBridge> bridge);
    static std::shared_ptr<SimHidBackend> install(QList<std::shared_ptr<SimBridge>> bridges);

private:
    // The bridges as the USB stack lists them now.
    QList<std::shared_ptr<SimBridge>> attached(quint16 vendorId, quint16 productId) const;

    QList<std::shared_ptr<SimBridge>> m_bridges;
    int m_attached = 1;
};
