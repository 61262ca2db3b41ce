#include "AmplifierLink.h"

#include "AmplifierBus.h"
#include "HidBackend.h"

#include "BuiltInDesigns.h"
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "DeviceImage.h"
#include "ElemModel.h"
#include "ElemMux2Way.h"
#include "Messages.h"
#include "OptionOverlayReader.h"
#include "ProjectReader.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Channel 2 of a bypass selector lets the processed signal through.
constexpr quint32 BypassWorkingChannel = 2;

// Serial strings of amplifiers whose product string was never set: the
// product string follows the word and one separator character.
const char *const SerialWordA = "BEJADZFX";
constexpr int SerialProductFromA = 9;
const char *const SerialWordB = "HIKHNUCRH";
constexpr int SerialProductFromB = 10;

const char *const UnknownModelLabel = "???";

// The blocks as the save's messages name them.
const char *const MasterBlockName = "master block";
const char *const StoredDesignName = "compressed XML";

} // namespace

const char *const AmplifierLink::BypassSelectors[4] = {"SUDBP", "LFUDBP", "LUDBP", "RUDBP"};

AmplifierLink::AmplifierLink() = default;

AmplifierLink::~AmplifierLink()
{
    disconnect();
}

QString AmplifierLink::effectiveProductString(const QString &product, const QString &serial)
{
    QString out = product;
    if (serial.contains(QLatin1String(SerialWordA), Qt::CaseInsensitive))
        out = serial.mid(SerialProductFromA);
    if (serial.contains(QLatin1String(SerialWordB), Qt::CaseInsensitive))
        out = serial.mid(SerialProductFromB);
    return out;
}

AmplifierLink::ModelEntry AmplifierLink::recognizeModel(const QString &productString)
{
    for (const BuiltInDesigns::ModelDesign &row : BuiltInDesigns::ModelTable) {
        if (productString.contains(QLatin1String(row.model), Qt::CaseSensitive))
            return {QLatin1String(row.model), QLatin1String(row.design)};
    }
    return {QLatin1String(UnknownModelLabel), QLatin1String(BuiltInDesigns::UnassignedDesign)};
}

void AmplifierLink::setTransferObserver(SmbusTransport::TransferObserver observer)
{
    m_transport.setTransferObserver(std::move(observer));
}

void AmplifierLink::setClock(SmbusTransport::Clock clock)
{
    m_transport.setClock(std::move(clock));
}

AmplifierLink::Result AmplifierLink::fail(Status status, const QString &message, bool close)
{
    Result r;
    r.status = status;
    if (!message.isEmpty())
        r.messages << message;
    if (close) {
        // A connect that fails after opening the bridge closes it again, but
        // there was no connection to end.
        r.linkClosed = m_connected;
        disconnect();
    }
    return r;
}

AmplifierLink::Status AmplifierLink::lose()
{
    disconnect();
    return Status::ConnectionLost;
}

void AmplifierLink::disconnect()
{
    m_transport.close();
    m_connected = false;
}

QList<HidSmbusDeviceInfo> AmplifierLink::attachedAmplifiers()
{
    return SmbusTransport::attachedBridges();
}

AmplifierLink::Result AmplifierLink::connectToDevice(const ElemModel &design, const QString &serial)
{
    if (m_connected)
        return fail(Status::AlreadyConnected, QLatin1String(Messages::AlreadyConnected), false);
    m_modelDefaultPath.clear();
    m_requestedSerial = serial;

    bool opened = false;
    if (serial.isEmpty()) {
        const int bridges = SmbusTransport::attachedBridgeCount();
        if (bridges == 0)
            return fail(Status::NoBridge, QLatin1String(Messages::NoBridgeFound), false);
        // Which of several amplifiers the user means cannot be told: do nothing.
        if (bridges > 1)
            return fail(Status::SeveralBridges, QString(), false);
        opened = m_transport.open();
    } else {
        const QList<HidSmbusDeviceInfo> bridges = SmbusTransport::attachedBridges();
        if (bridges.isEmpty())
            return fail(Status::NoBridge, QLatin1String(Messages::NoBridgeFound), false);
        const bool attached = std::any_of(bridges.cbegin(), bridges.cend(),
                                          [&serial](const HidSmbusDeviceInfo &b) { return b.serialString == serial; });
        if (!attached)
            return fail(Status::SerialNotAttached, Messages::serialNotAttached(serial), false);
        opened = m_transport.openSerial(serial);
    }
    if (!opened) {
        // The message keeps its text; a cause the installer can act on (a
        // missing access right) follows on a line of its own.
        QString message = QLatin1String(Messages::BridgeOpenFailed);
        const QString detail = HidBackend::current()->openFailureDetail();
        if (!detail.isEmpty())
            message += QLatin1Char('\n') + detail;
        return fail(Status::OpenFailed, message, false);
    }

    m_transport.configureBridge(SmbusTransport::ConnectRetries);
    m_transport.setResponseTimeout(SmbusTransport::ResponseTimeoutMs);
    m_transport.configureGpio();
    m_transport.writeLatch(0x01, 0x01);
    quint8 latch = 0;
    // A latch that cannot be read is a bridge that does not answer, not an
    // amplifier that is off.
    if (!m_transport.readLatch(&latch))
        return fail(Status::OpenFailed, QLatin1String(Messages::BridgeOpenFailed), true);
    if ((latch & PowerBits) != PowerBits)
        return fail(Status::AmplifierOff, QLatin1String(Messages::AmplifierOffAtConnect), true);

    m_firmwareVersion = m_transport.queryFirmwareVersion();

    // A string the bridge does not give counts as empty.
    QString product;
    QString serialRead;
    if (!m_transport.productString(&product))
        product.clear();
    if (!m_transport.serialString(&serialRead))
        serialRead.clear();
    m_serialString = serialRead;
    m_productString = effectiveProductString(product, serialRead);

    const ModelEntry model = recognizeModel(m_productString);
    m_modelLabel = model.label;
    m_modelDefaultPath = model.resource;

    initDesignResources();
    {
        QFile probe(m_modelDefaultPath);
        if (!probe.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail(Status::ModelDefaultUnreadable, QLatin1String(Messages::ErrorOpeningFile), true);
    }
    const ConversionResult converted = DesignConverter::convertFile(m_modelDefaultPath);
    if (!converted.ok)
        return fail(Status::ModelDefaultNotConverted, QLatin1String(Messages::ErrorProcessingConfiguration), true);
    m_modelConfigXml = converted.text;

    m_connected = true;
    Result r;
    r.status = setBypassSelectors(design);
    r.linkClosed = r.status == Status::ConnectionLost;
    return r;
}

AmplifierLink::Status AmplifierLink::setBypassSelectors(const ElemModel &design)
{
    if (!m_connected)
        return Status::NotConnected;
    const ElemGroup *muxes = design.mux2ways();
    for (const char *name : BypassSelectors) {
        const auto *mux = muxes->find<const ElemMux2Way>(QLatin1String(name));
        if (!mux)
            continue;
        SmbusFrame frame{AmplifierBus::DspAddress, QByteArray()};
        frame.bytes.append(char(mux->i2cAddr()));
        frame.bytes.append(char(0x00)).append(char(0x00)).append(char(0x00)).append(char(BypassWorkingChannel));
        if (!m_transport.writeFrame(frame.target, frame.bytes))
            return lose();
    }
    return Status::Ok;
}

AmplifierLink::Status AmplifierLink::writeFrames(const QVector<SmbusFrame> &frames)
{
    if (!m_connected)
        return Status::NotConnected;
    for (const SmbusFrame &frame : frames) {
        if (!m_transport.writeFrame(frame.target, frame.bytes))
            return lose();
    }
    return Status::Ok;
}

AmplifierLink::Status AmplifierLink::writeElement(const Elem *elem)
{
    return writeFrames(DspEncoding::liveFrames(elem));
}

AmplifierLink::Status AmplifierLink::writeSystem(ElemModel *design)
{
    DspEncoding::applySystemSettings(design);
    return writeFrames(DspEncoding::systemFrames(*design));
}

AmplifierLink::Status AmplifierLink::pushAllElements(ElemModel *design)
{
    return writeFrames(DspEncoding::wholeDesignWrite(design));
}

bool AmplifierLink::overlayModelConfig(ElemModel *design) const
{
    OptionOverlayReader reader;
    return reader.read(m_modelConfigXml, design);
}

AmplifierLink::Result AmplifierLink::readDeviceImage()
{
    StoredState state = StoredState::Read;
    return readStoredDesign(&state);
}

AmplifierLink::Result AmplifierLink::readDeviceImage(StoredState *state)
{
    return readStoredDesign(state);
}

AmplifierLink::Result AmplifierLink::readStoredDesign(StoredState *state, QByteArray *raw)
{
    using namespace DeviceImage;
    *state = StoredState::TransferFailed;
    if (raw)
        raw->clear();
    if (!m_connected)
        return fail(Status::NotConnected, QString(), false);
    QByteArray word;
    if (!m_transport.setEepromAddress(StoredDesignAddress)
        || !m_transport.readFrom(AmplifierBus::EepromAddress, LengthWordBytes, &word))
        return fail(Status::ReadFailed, QString(), false);
    if (raw)
        *raw = word;
    // An erased EEPROM reads 0xFFFFFFFF here: refused before any data is read.
    const quint32 length = lengthWord(word);
    if (length > MaxStoredLength) {
        *state = length == 0xFFFFFFFFu ? StoredState::Erased : StoredState::Unreadable;
        return fail(Status::ReadFailed, QString(), false);
    }

    // The EEPROM continues from its address pointer: no address frames.
    QByteArray compressed;
    compressed.reserve(int(length) + SmbusTransport::ChunkSize);
    for (quint32 read = 0; read < length; read += SmbusTransport::ChunkSize) {
        QByteArray piece;
        if (!m_transport.readFrom(AmplifierBus::EepromAddress, SmbusTransport::ChunkSize, &piece)) {
            if (raw)
                raw->clear();
            return fail(Status::ReadFailed, QString(), false);
        }
        compressed += piece;
    }
    if (raw)
        *raw += compressed;
    compressed.truncate(int(length));

    *state = StoredState::Unreadable;
    QByteArray text;
    if (!uncompressDesign(compressed, &text))
        return fail(Status::ReadFailed, QString(), false);
    const ConversionResult converted = DesignConverter::convertText(text);
    if (!converted.ok)
        return fail(Status::ReadFailed, QLatin1String(Messages::ErrorProcessingConfiguration), false);
    *state = StoredState::Read;
    m_deviceConfigXml = converted.text;
    Result r;
    r.designText = converted.text;
    return r;
}

AmplifierLink::Result AmplifierLink::loadConfigurationFromDevice(const Progress &progress)
{
    if (progress && m_connected)
        progress(Step::ReadStoredDesign, 0, LoadSteps);
    StoredState state = StoredState::Read;
    Result r = readStoredDesign(&state);
    if (r.ok())
        return r;
    r.nothingStored = state == StoredState::Erased;
    r.messages << QLatin1String(Messages::LoadingFromDeviceFailed);
    r.linkClosed = m_connected;
    disconnect();
    return r;
}

AmplifierLink::Result AmplifierLink::saveConfigurationToDevice(const ElemModel &design, bool developerMode,
                                                               const Progress &progress)
{
    using namespace DeviceImage;
    if (!m_connected)
        return fail(Status::NotConnected, QString(), false);
    int done = 0;
    const auto tell = [&progress, &done](Step step) {
        if (progress)
            progress(step, done, SaveSteps);
        ++done;
    };

    // The save works on a copy read back from the design's own text, so that
    // the overlay below never changes the window's design in place.
    auto copy = std::make_unique<ElemModel>();
    bool replacedUnreadable = false;
    {
        ProjectReader reader;
        if (!reader.read(design.toXmlBytes(), copy.get()))
            return fail(Status::StoredDesignUnreadable, QLatin1String(Messages::FailedReadingConfiguration), false);
    }

    // What the amplifier holds from 0xA000 on, as far as the check read it.
    QByteArray storedPresent;
    tell(Step::PreRead);
    if (!developerMode) {
        // A design this program cannot represent must not be overwritten by
        // it. A read that fails leaves the defaults (version 1.0): an erased
        // image, or one that cannot be read (corrupt, or refused as hostile),
        // is simply replaced, the latter with a word to the user.
        ElemModel stored;
        StoredState state = StoredState::Read;
        const Result image = readStoredDesign(&state, &storedPresent);
        if (image.ok()) {
            try {
                ProjectReader reader;
                if (!reader.read(image.designText, &stored)) {
                    stored.system()->setConfigVersion(1.0);
                    state = StoredState::Unreadable;
                }
            } catch (const std::bad_alloc &) {
                state = StoredState::Unreadable;
            }
        }
        if (state == StoredState::Unreadable)
            replacedUnreadable = true;
        if (stored.system()->configVersion() > DesignLoader::SupportedConfigVersion)
            return fail(Status::VersionConflict,
                        Messages::versionConflictRichText(QLatin1String(Messages::SaveVersionConflictHeadline)), true);

        const Result fitted = fitToAmplifier(copy.get(), true);
        if (!fitted.ok())
            return fitted;
    }

    const DeviceImage::SaveImage out = DeviceImage::saveImage(copy.get());
    const QByteArray &master = out.masterBlock;
    const QByteArray &stored = out.storedDesign;
    const QByteArray &parameters = out.parameterBlock;
    // A master block past 0xA000 would overwrite the stored design, and a
    // stored design above 0x4000 bytes could never be read back.
    if (master.size() > MaxMasterBlockBytes || quint32(stored.size() - LengthWordBytes) > MaxStoredLength)
        return fail(Status::DesignTooLarge, QLatin1String(Messages::ConfigurationTooLarge), false);

    // What the EEPROM holds where the save writes. The check above read the
    // start of the stored design's range already; nothing has written the
    // EEPROM since, so only the rest is read. Nothing is written unless all
    // of it could be read.
    QByteArray masterPresent;
    if (!m_transport.readEeprom(MasterBlockAddress, int(master.size()), &masterPresent)
        || !readRest(StoredDesignAddress, int(stored.size()), &storedPresent))
        return fail(Status::PreReadFailed, QLatin1String(Messages::SavePreReadFailed), true);

    // Only the chunks that differ are written; the parameter block lives in
    // the controller, which cannot be read, and is written whole.
    const QVector<SmbusTransport::Span> masterChunks = changedChunks(masterPresent, master, MasterBlockAddress);
    const QVector<SmbusTransport::Span> storedChunks = changedChunks(storedPresent, stored, StoredDesignAddress);
    Result r;
    tell(Step::ParameterBlock);
    if (!m_transport.writeControllerBlock(parameters, ParameterBlockAddress))
        r.messages << QLatin1String(Messages::WriteParamBlockFailed);
    tell(Step::MasterBlock);
    if (!m_transport.writeEepromChunks(master, MasterBlockAddress, masterChunks))
        r.messages << QLatin1String(Messages::WriteMasterBlockFailed);
    tell(Step::StoredDesign);
    if (!m_transport.writeEepromChunks(stored, StoredDesignAddress, storedChunks))
        r.messages << QLatin1String(Messages::WriteCompressedXmlFailed);

    if (!r.messages.isEmpty()) {
        // The amplifier holds a partial or mixed image. The design is not
        // committed (its saved values still say what was last really saved)
        // and the link is ended like any failed transfer; saving again after
        // reconnecting writes what still differs.
        r.status = Status::WriteFailed;
        r.linkClosed = true;
        disconnect();
        return r;
    }

    // Every chunk written is read back and compared byte for byte. The
    // chunks not written were compared with the image just before, and
    // nothing has written them since (no chunk crosses a page boundary).
    tell(Step::ReadBack);
    const Result verified = verifyWritten(MasterBlockAddress, master, masterChunks, QLatin1String(MasterBlockName));
    if (!verified.ok())
        return verified;
    const Result verifiedStored = verifyWritten(StoredDesignAddress, stored, storedChunks,
                                                QLatin1String(StoredDesignName));
    if (!verifiedStored.ok())
        return verifiedStored;

    copy->commitAll();
    r.designText = copy->toXmlBytes();
    if (replacedUnreadable)
        r.messages << QLatin1String(Messages::StoredDesignReplaced);
    return r;
}

AmplifierLink::Result AmplifierLink::fitToAmplifier(ElemModel *copy, bool closeOnRefusal)
{
    const QString model = copy->system()->model();
    if (model.compare(QLatin1String(BuiltInDesigns::UnassignedModel), Qt::CaseInsensitive) != 0
        && !m_productString.contains(model, Qt::CaseSensitive))
        return fail(Status::WrongModel, Messages::cannotSaveModel(model, m_productString), closeOnRefusal);
    if (!overlayModelConfig(copy))
        return fail(Status::ModelOverlayFailed, QLatin1String(Messages::FailedReadingModelConfiguration),
                    closeOnRefusal);
    return Result();
}

AmplifierLink::Result AmplifierLink::compareWithStored(const ElemModel &design, bool developerMode,
                                                       StoredComparison *out)
{
    using namespace DeviceImage;
    *out = StoredComparison();
    if (!m_connected)
        return fail(Status::NotConnected, QString(), false);
    // What a save of the design would write, made as the save makes it.
    auto copy = std::make_unique<ElemModel>();
    {
        ProjectReader reader;
        if (!reader.read(design.toXmlBytes(), copy.get()))
            return fail(Status::StoredDesignUnreadable, QLatin1String(Messages::FailedReadingConfiguration), false);
    }
    if (!developerMode) {
        const Result fitted = fitToAmplifier(copy.get(), false);
        if (!fitted.ok())
            return fitted;
    }
    const SaveImage image = saveImage(copy.get());
    if (image.masterBlock.size() > MaxMasterBlockBytes
        || quint32(image.storedDesign.size() - LengthWordBytes) > MaxStoredLength)
        return fail(Status::DesignTooLarge, QLatin1String(Messages::ConfigurationTooLarge), false);

    QByteArray master;
    QByteArray stored;
    if (!m_transport.readEeprom(MasterBlockAddress, int(image.masterBlock.size()), &master)
        || !m_transport.readEeprom(StoredDesignAddress, int(image.storedDesign.size()), &stored))
        return fail(Status::ReadFailed, QLatin1String(Messages::StoredImageUnreadable), true);

    const struct {
        const QByteArray &held;
        const QByteArray &wanted;
        quint16 address;
        StoredComparison::Block block;
    } blocks[] = {{master, image.masterBlock, MasterBlockAddress, StoredComparison::Block::Master},
                  {stored, image.storedDesign, StoredDesignAddress, StoredComparison::Block::StoredDesign}};
    out->equal = true;
    for (const auto &b : blocks) {
        const int at = firstDifference(b.held, b.wanted);
        if (at < 0)
            continue;
        out->equal = false;
        out->block = b.block;
        out->address = quint16(b.address + at);
        out->held = quint8(b.held.at(at));
        out->wanted = quint8(b.wanted.at(at));
        break;
    }
    return Result();
}

bool AmplifierLink::readRest(quint16 startAddress, int length, QByteArray *known)
{
    if (known->size() >= length) {
        known->truncate(length);
        return true;
    }
    QByteArray rest;
    const int have = int(known->size());
    if (!m_transport.readEeprom(quint16(startAddress + have), length - have, &rest)) {
        known->clear();
        return false;
    }
    *known += rest;
    return true;
}

AmplifierLink::Result AmplifierLink::verifyWritten(quint16 startAddress, const QByteArray &block,
                                                   const QVector<SmbusTransport::Span> &written, const QString &name)
{
    for (const SmbusTransport::Span &run : DeviceImage::joinedRuns(written)) {
        const quint16 address = quint16(startAddress + run.offset);
        QByteArray back;
        if (!m_transport.readEeprom(address, run.length, &back))
            return fail(Status::ReadBackFailed, Messages::saveReadBackFailed(name), true);
        const int at = DeviceImage::firstDifference(back, block.mid(run.offset, run.length));
        if (at >= 0)
            return fail(Status::VerifyFailed, Messages::saveNotVerified(name, quint16(address + at)), true);
    }
    return Result();
}

AmplifierLink::Result AmplifierLink::superviseConnection()
{
    Result r;
    if (!m_connected) {
        r.status = Status::NotConnected;
        return r;
    }
    bool attached = false;
    if (m_requestedSerial.isEmpty()) {
        attached = SmbusTransport::attachedBridgeCount() != 0;
    } else {
        // Another amplifier staying attached does not keep this link alive.
        const QList<HidSmbusDeviceInfo> bridges = SmbusTransport::attachedBridges();
        attached = std::any_of(bridges.cbegin(), bridges.cend(),
                               [this](const HidSmbusDeviceInfo &b) { return b.serialString == m_requestedSerial; });
    }
    if (!attached) {
        r.status = Status::BridgeGone;
        r.messages << QLatin1String(Messages::SupervisionBridgeGone);
        return r;
    }
    quint8 latch = 0;
    // A bridge that is listed but does not answer (a stale handle after the
    // cable was replugged) is as gone as an unplugged one.
    if (!m_transport.readLatch(&latch)) {
        r.status = Status::BridgeGone;
        r.messages << QLatin1String(Messages::SupervisionBridgeGone);
        return r;
    }
    if ((latch & PowerBits) != PowerBits) {
        r.status = Status::AmplifierOff;
        r.messages << QLatin1String(Messages::SupervisionAmplifierOff);
    }
    return r;
}
