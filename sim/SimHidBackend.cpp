#include "SimHidBackend.h"

#include "AmplifierBus.h"
#include "SimBridge.h"
#include "SimHidDevice.h"

SimHidBackend::SimHidBackend(std::shared_ptr<SimBridge> bridge) : m_bridges{std::move(bridge)}
{}

SimHidBackend::SimHidBackend(QList<std::shared_ptr<SimBridge>> bridges) : m_bridges(std::move(bridges))
{}

QList<std::shared_ptr<SimBridge>> SimHidBackend::attached(quint16 vendorId, quint16 productId) const
{
    QList<std::shared_ptr<SimBridge>> out;
    if (vendorId != AmplifierBus::VendorId || productId != AmplifierBus::ProductId)
        return out;
    for (const std::shared_ptr<SimBridge> &bridge : m_bridges) {
        if (bridge->isPlugged())
            out << bridge;
    }
    if (m_bridges.size() == 1 && !out.isEmpty()) {
        out.clear();
        for (int i = 0; i < m_attached; ++i)
            out << m_bridges.first();
    }
    return out;
}

int SimHidBackend::deviceCount(quint16 vendorId, quint16 productId)
{
    return int(attached(vendorId, productId).size());
}

bool SimHidBackend::enumerate(quint16 vendorId, quint16 productId, QList<HidDeviceInfo> *devices)
{
    devices->clear();
    for (const std::shared_ptr<SimBridge> &bridge : attached(vendorId, productId))
        devices->append({bridge->productString(), bridge->serialString()});
    return true;
}

std::unique_ptr<HidDevice> SimHidBackend::open(int index, quint16 vendorId, quint16 productId)
{
    const QList<std::shared_ptr<SimBridge>> bridges = attached(vendorId, productId);
    if (index < 0 || index >= bridges.size())
        return nullptr;
    return std::make_unique<SimHidDevice>(bridges.at(index));
}

std::shared_ptr<SimHidBackend> SimHidBackend::install(std::shared_ptr<SimBridge> bridge)
{
    return install(QList<std::shared_ptr<SimBridge>>{std::move(bridge)});
}

std::shared_ptr<SimHidBackend> SimHidBackend::install(QList<std::shared_ptr<SimBridge>> bridges)
{
    auto backend = std::make_shared<SimHidBackend>(std::move(bridges));
    HidBackend::install(backend);
    return backend;
}
