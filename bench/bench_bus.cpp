// Time on the bus: the amplifier operations of the built-in design against the
// simulated bridge and amplifier running on their virtual clock (see
// SimClock for the constants). Everything is simulated time, so the figures
// are exact and the same on every run; wall-clock speed plays no part.
//
// Prints one JSON object per operation: the simulated duration, the floor that
// the acknowledged SMBus bytes and the EEPROM write cycles alone need, and the
// counts of HID reports, status polls, SMBus transfers and bytes. usb_bound_ns
// is what the same transfers need when each write is polled to completion:
// its request frame, its bus time rounded up to whole frames, and the frame
// of the status answer that reports it complete.
#include "AmplifierLink.h"
#include "BuiltInDesigns.h"
#include "DesignLoader.h"
#include "ElemModel.h"
#include "SimBridge.h"
#include "SimClock.h"
#include "SimHidBackend.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

const char *const BuiltInDesign = BuiltInDesigns::UnassignedDesign;

qint64 usbBoundNs(const QList<SimTransfer> &transcript, qint64 bitNs)
{
    qint64 total = 0;
    for (const SimTransfer &t : transcript) {
        const qint64 bus = (SimClock::StartStopBits + SimClock::BitsPerByte * (1 + t.bytes.size())) * bitNs;
        const qint64 frames = (bus + SimClock::UsbFrameNs - 1) / SimClock::UsbFrameNs;
        total += (t.kind == SimTransfer::Kind::Write ? frames + 1 : frames) * SimClock::UsbFrameNs;
    }
    return total;
}

void report(const char *name, SimBridge &bridge, qint64 startNs, bool ok)
{
    SimClock *clock = bridge.virtualClock();
    const SimClock::Counters &c = clock->counters();
    std::printf(
        "{\"name\": \"%s\", \"ok\": %s, \"duration_ns\": %lld, \"floor_ns\": %lld, \"output_reports\": %lld, "
        "\"input_reports\": %lld, \"feature_reports\": %lld, \"status_polls\": %lld, \"transfers\": %lld, "
        "\"smbus_bytes\": %lld, \"address_refusals\": %lld, \"eeprom_write_cycles\": %lld, \"bus_ns\": %lld, "
        "\"usb_bound_ns\": %lld}\n",
        name, ok ? "true" : "false", static_cast<long long>(clock->now() - startNs),
        static_cast<long long>(c.floorNs(clock->bitNs())), static_cast<long long>(c.outputReports),
        static_cast<long long>(c.inputReports), static_cast<long long>(c.featureReports),
        static_cast<long long>(c.statusPolls), static_cast<long long>(c.transfers),
        static_cast<long long>(c.smbusBytes), static_cast<long long>(c.addressRefusals),
        static_cast<long long>(c.eepromWriteCycles), static_cast<long long>(c.busNs),
        static_cast<long long>(usbBoundNs(bridge.transcript(), clock->bitNs())));
}

bool measure(const char *name, SimBridge &bridge, const std::function<bool()> &operation)
{
    SimClock *clock = bridge.virtualClock();
    clock->resetCounters();
    bridge.clearTranscript();
    const qint64 start = clock->now();
    const bool ok = operation();
    // An operation is over when the EEPROM has stored its last page, too;
    // the next one starts on an idle bus.
    clock->waitFor(bridge.amplifier().writeCycleEndNs() - clock->now());
    report(name, bridge, start, ok);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto bridge = std::make_shared<SimBridge>(QStringLiteral("Simulated Amplifier"), QStringLiteral("SIM00001"));
    bridge->useVirtualClock(true);
    SimHidBackend::install(bridge);

    std::unique_ptr<ElemModel> design = DesignLoader::loadDesign(QLatin1String(BuiltInDesign)).model;
    if (!design) {
        std::fprintf(stderr, "the built-in design does not load\n");
        return 1;
    }
    AmplifierLink link;

    bool ok = measure("connect", *bridge, [&] { return link.connectToDevice(*design).ok(); });
    ok = ok
        && measure("push", *bridge, [&] { return link.pushAllElements(design.get()) == AmplifierLink::Status::Ok; });
    // A new part first (nothing stored to check), then the usual case: the
    // amplifier holds a design, which the save reads and checks first.
    ok = ok && measure("save_new_part", *bridge, [&] { return link.saveConfigurationToDevice(*design, false).ok(); });
    ok = ok && measure("save", *bridge, [&] { return link.saveConfigurationToDevice(*design, false).ok(); });
    ok = ok && measure("pull", *bridge, [&] { return link.loadConfigurationFromDevice().ok(); });
    return ok ? 0 : 1;
}
