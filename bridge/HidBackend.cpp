#include "HidBackend.h"

#include "HidapiBackend.h"

namespace {

std::shared_ptr<HidBackend> &installedBackend()
{
    static std::shared_ptr<HidBackend> backend;
    return backend;
}

} // namespace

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
