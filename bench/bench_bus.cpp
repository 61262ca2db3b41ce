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
//
// The verified save (which reads what it writes over, writes only the chunks
// that differ and reads back what it wrote) is measured in three cases, each
// beside the full save as it was before (the stored design's check, then all
// three blocks written whole, nothing read back) in the same case on a
// bridge of its own: one stage's gain changed, the design unchanged, and a
// new part whose EEPROM is erased.
#include "AmplifierBus.h"
#include "AmplifierLink.h"
#include "BuiltInDesigns.h"
#include "DesignLoader.h"
#include "DeviceImage.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemModel.h"
#include "ProjectReader.h"
#include "SimBridge.h"
#include "SimClock.h"
#include "SimHidBackend.h"
#include "SmbusTransport.h"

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

// The save as it was before it was verified: the stored design read for the
// check (address frame, length word, its data in reads of 32 bytes), then
// the parameter block, the master block and the stored design written whole.
bool fullSave(SmbusTransport &transport, const DeviceImage::SaveImage &image)
{
    QByteArray word;
    if (transport.setEepromAddress(DeviceImage::StoredDesignAddress)
        && transport.readFrom(AmplifierBus::EepromAddress, DeviceImage::LengthWordBytes, &word)) {
        const quint32 length = DeviceImage::lengthWord(word);
        for (quint32 read = 0; length <= DeviceImage::MaxStoredLength && read < length; read += 32) {
            QByteArray piece;
            if (!transport.readFrom(AmplifierBus::EepromAddress, 32, &piece))
                break;
        }
    }
    bool ok = transport.writeControllerBlock(image.parameterBlock, DeviceImage::ParameterBlockAddress);
    ok = transport.writeEepromBlock(image.masterBlock, DeviceImage::MasterBlockAddress) && ok;
    ok = transport.writeEepromBlock(image.storedDesign, DeviceImage::StoredDesignAddress) && ok;
    return ok;
}

std::unique_ptr<ElemModel> parse(const QByteArray &text)
{
    auto model = std::make_unique<ElemModel>();
    ProjectReader reader;
    return reader.read(text, model.get()) ? std::move(model) : nullptr;
}

// One case of the verified save beside the full save, each on a bridge of
// its own that starts alike: connected, holding the design `holding` (null: a
// new part), the bus idle. saving: the design saved.
bool compareSaves(const char *name, const ElemModel *holding, const ElemModel &saving)
{
    bool ok = true;
    for (const bool verified : {true, false}) {
        auto bridge = std::make_shared<SimBridge>(QStringLiteral("Simulated Amplifier"), QStringLiteral("SIM00001"));
        bridge->useVirtualClock(true);
        SimHidBackend::install(bridge);
        AmplifierLink link;
        ok = link.connectToDevice(saving).ok() && ok;
        if (holding)
            ok = link.saveConfigurationToDevice(*holding, false).ok() && ok;
        SimClock *clock = bridge->virtualClock();
        clock->waitFor(bridge->amplifier().writeCycleEndNs() - clock->now());
        const std::string label = std::string(verified ? "verified_" : "full_") + name;
        if (verified) {
            ok = measure(label.c_str(), *bridge, [&] { return link.saveConfigurationToDevice(saving, false).ok(); })
                && ok;
            continue;
        }
        // What the verified save writes: the design with the connected model's overlay.
        std::unique_ptr<ElemModel> copy = parse(saving.toXmlBytes());
        ok = copy && link.overlayModelConfig(copy.get()) && ok;
        if (!copy)
            continue;
        const DeviceImage::SaveImage image = DeviceImage::saveImage(copy.get());
        link.disconnect();
        SmbusTransport transport;
        ok = transport.open() && ok;
        // As the link leaves the bridge.
        transport.configureBridge(holding ? SmbusTransport::BlockWriteRetries : SmbusTransport::FirmwareQueryRetries);
        transport.setResponseTimeout();
        ok = measure(label.c_str(), *bridge, [&] { return fullSave(transport, image); }) && ok;
    }
    HidBackend::install(nullptr);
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
    link.disconnect();

    // The verified save beside the full save: one stage's gain changed (SUEQ, its third stage, by 2.5 dB),
    // the design unchanged, and a new part.
    std::unique_ptr<ElemModel> edited = parse(design->toXmlBytes());
    auto *bank = edited ? static_cast<ElemFilterBank *>(
                     edited->filterbanks()->at(edited->filterbanks()->indexOfName(QStringLiteral("SUEQ"))))
                        : nullptr;
    if (!bank || bank->filterCount() < 3) {
        std::fprintf(stderr, "the built-in design has no SUEQ with three stages\n");
        return 1;
    }
    bank->filterAt(2)->setLevel(LiveSlot, bank->filterAt(2)->level() + 2.5);
    ok = compareSaves("save_one_gain", design.get(), *edited) && ok;
    ok = compareSaves("save_unchanged", design.get(), *design) && ok;
    ok = compareSaves("save_erased", nullptr, *design) && ok;
    return ok ? 0 : 1;
}
