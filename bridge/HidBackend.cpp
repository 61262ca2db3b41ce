#include "HidBackend.h"

#include "HidapiBackend.h"

namespace {

std::shared_ptr<HidBackend> &installedBackend()
{
    static std::shared_ptr<HidBackend> backend;
    return backend;
}

} // namespace

bool HidBackend::enumerate(quint16 vendorId, quint16 productId, QList<HidDeviceInfo> *devices)
{
    const int count = deviceCount(vendorId, productId);
    if (count < 0)
        return false;
    devices->clear();
    for (int i = 0; i < count; ++i)
        devices->append(HidDeviceInfo());
    return true;
}

std::shared_ptr<HidBackend> HidBackend::current()
{
    std::shared_ptr<HidBackend> &backend = installedBackend();
    if (!backend)
        backend = std::make_shared<HidapiBackend>();
    return backend;
}

void HidBackend::install(std::shared_ptr<HidBackend> backend)
{
    installedBackend() = std::move(backend);
}
