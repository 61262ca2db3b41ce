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

AmplifierLink::Result AmplifierLink::connectToDevice(const ElemModel &design)
{
    if (m_connected)
        return fail(Status::AlreadyConnected, QLatin1String(Messages::AlreadyConnected), false);
    m_modelDefaultPath.clear();

    const int bridges = SmbusTransport::attachedBridgeCount();
    if (bridges == 0)
        return fail(Status::NoBridge, QLatin1String(Messages::NoBridgeFound), false);
    // Which of several amplifiers the user means cannot be told: do nothing.
    if (bridges > 1)
        return fail(Status::SeveralBridges, QString(), false);
    if (!m_transport.open()) {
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
    QString serial;
    if (!m_transport.productString(&product))
        product.clear();
    if (!m_transport.serialString(&serial))
        serial.clear();
    m_serialString = serial;
    m_productString = effectiveProductString(product, serial);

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

AmplifierLink::Result AmplifierLink::readStoredDesign(StoredState *state)
{
    using namespace DeviceImage;
    *state = StoredState::TransferFailed;
    if (!m_connected)
        return fail(Status::NotConnected, QString(), false);
    QByteArray word;
    if (!m_transport.setEepromAddress(StoredDesignAddress)
        || !m_transport.readFrom(AmplifierBus::EepromAddress, LengthWordBytes, &word))
        return fail(Status::ReadFailed, QString(), false);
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
        if (!m_transport.readFrom(AmplifierBus::EepromAddress, SmbusTransport::ChunkSize, &piece))
            return fail(Status::ReadFailed, QString(), false);
        compressed += piece;
    }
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

AmplifierLink::Result AmplifierLink::loadConfigurationFromDevice()
{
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

AmplifierLink::Result AmplifierLink::saveConfigurationToDevice(const ElemModel &design, bool developerMode)
{
    using namespace DeviceImage;
    if (!m_connected)
        return fail(Status::NotConnected, QString(), false);

    // The save works on a copy read back from the design's own text, so that
    // the overlay below never changes the window's design in place.
    auto copy = std::make_unique<ElemModel>();
    bool replacedUnreadable = false;
    {
        ProjectReader reader;
        if (!reader.read(design.toXmlBytes(), copy.get()))
            return fail(Status::StoredDesignUnreadable, QLatin1String(Messages::FailedReadingConfiguration), false);
    }

    if (!developerMode) {
        // A design this program cannot represent must not be overwritten by
        // it. A read that fails leaves the defaults (version 1.0): an erased
        // image, or one that cannot be read (corrupt, or refused as hostile),
        // is simply replaced, the latter with a word to the user.
        ElemModel stored;
        StoredState state = StoredState::Read;
        const Result image = readStoredDesign(&state);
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

        const QString model = copy->system()->model();
        if (model.compare(QLatin1String(BuiltInDesigns::UnassignedModel), Qt::CaseInsensitive) != 0
            && !m_productString.contains(model, Qt::CaseSensitive))
            return fail(Status::WrongModel, Messages::cannotSaveModel(model, m_productString), true);
        if (!overlayModelConfig(copy.get()))
            return fail(Status::ModelOverlayFailed, QLatin1String(Messages::FailedReadingModelConfiguration), true);
    }

    const DeviceImage::SaveImage out = DeviceImage::saveImage(copy.get());
    const QByteArray &master = out.masterBlock;
    const QByteArray &stored = out.storedDesign;
    const QByteArray &parameters = out.parameterBlock;
    // A master block past 0xA000 would overwrite the stored design, and a
    // stored design above 0x4000 bytes could never be read back.
    if (master.size() > MaxMasterBlockBytes || quint32(stored.size() - LengthWordBytes) > MaxStoredLength)
        return fail(Status::DesignTooLarge, QLatin1String(Messages::ConfigurationTooLarge), false);

    Result r;
    if (!m_transport.writeControllerBlock(parameters, ParameterBlockAddress))
        r.messages << QLatin1String(Messages::WriteParamBlockFailed);
    if (!m_transport.writeEepromBlock(master, MasterBlockAddress))
        r.messages << QLatin1String(Messages::WriteMasterBlockFailed);
    if (!m_transport.writeEepromBlock(stored, StoredDesignAddress))
        r.messages << QLatin1String(Messages::WriteCompressedXmlFailed);

    if (!r.messages.isEmpty()) {
        // The amplifier holds a partial or mixed image. The design is not
        // committed (its saved values still say what was last really saved)
        // and the link is ended like any failed transfer; saving again after
        // reconnecting writes the whole image.
        r.status = Status::WriteFailed;
        r.linkClosed = true;
        disconnect();
        return r;
    }
    copy->commitAll();
    r.designText = copy->toXmlBytes();
    if (replacedUnreadable)
        r.messages << QLatin1String(Messages::StoredDesignReplaced);
    return r;
}

AmplifierLink::Result AmplifierLink::superviseConnection()
{
    Result r;
    if (!m_connected) {
        r.status = Status::NotConnected;
        return r;
    }
    if (SmbusTransport::attachedBridgeCount() == 0) {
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
