#include "SimHidBackend.h"

#include "AmplifierBus.h"
#include "SimBridge.h"
#include "SimHidDevice.h"

SimHidBackend::SimHidBackend(std::shared_ptr<SimBridge> bridge) : m_bridge(std::move(bridge))
{}

int SimHidBackend::deviceCount(quint16 vendorId, quint16 productId)
{
    if (!m_bridge->isPlugged() || vendorId != AmplifierBus::VendorId || productId != AmplifierBus::ProductId)
        return 0;
    return m_attached;
}

std::unique_ptr<HidDevice> SimHidBackend::open(int index, quint16 vendorId, quint16 productId)
{
    if (index < 0 || index >= deviceCount(vendorId, productId))
        return nullptr;
    return std::make_unique<SimHidDevice>(m_bridge);
}

std::shared_ptr<SimHidBackend> SimHidBackend::install(std::shared_ptr<SimBridge> bridge)
{
    auto backend = std::make_shared<SimHidBackend>(std::move(bridge));
    HidBackend::install(backend);
    return backend;
}
