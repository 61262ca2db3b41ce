#include "SimEnvironment.h"

#include "HidBackend.h"
#include "SimBridge.h"
#include "SimHidBackend.h"

#include <QtGlobal>

namespace {

std::shared_ptr<SimBridge> &simBridge()
{
    static std::shared_ptr<SimBridge> bridge;
    return bridge;
}

} // namespace

bool installBridgeBackendFromEnvironment(QString *errorText)
{
    // A simulation installed before ends first: it saves its memory and lets
    // go of its state file.
    simBridge().reset();
    HidBackend::install(nullptr);
    if (!qEnvironmentVariableIsSet("TAMSU_SIMULATE"))
        return true;
    const QString product = qEnvironmentVariable("TAMSU_SIMULATE");
    const QString serial = qEnvironmentVariable("TAMSU_SIMULATE_SERIAL", QStringLiteral("SIM00001"));
    const QString stateFile = qEnvironmentVariable("TAMSU_SIMULATE_STATE");
    auto bridge = std::make_shared<SimBridge>(product, serial);
    bool ok = true;
    if (!stateFile.isEmpty())
        ok = bridge->amplifier().useStateFile(stateFile, errorText);
    simBridge() = bridge;
    SimHidBackend::install(bridge);
    return ok;
}

std::shared_ptr<SimBridge> installedSimBridge()
{
    return simBridge();
}
