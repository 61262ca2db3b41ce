#include "DesignSession.h"

#include "BuiltInDesigns.h"
#include "ConvertedDesigns.h"
#include "DesignFile.h"
#include "DesignLoader.h"
#include "DspEncoding.h"
#include "ElemGroup.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "ElemOptiongroup.h"
#include "ElemSystem.h"
#include "Messages.h"
#include "ModelAdaptation.h"
#include "ProjectReader.h"

#include <QDir>
#include <QFileInfo>

#include <new>

namespace {

DesignSession::Result refused(const QString &message)
{
    DesignSession::Result r;
    r.ok = false;
    r.messages << message;
    return r;
}

// The path and the reason a file could not be opened for reading. Nothing is
// opened here: a FIFO without a writer would wait for one.
QString openFailureDetail(const QString &path)
{
    const QFileInfo info(path);
    QString reason;
    if (!info.exists())
        reason = QStringLiteral("No such file or directory");
    else if (info.isDir())
        reason = QStringLiteral("it is a folder");
    else if (!info.isFile())
        reason = QStringLiteral("it is not a regular file");
    else if (!info.isReadable())
        reason = QStringLiteral("Permission denied");
    else
        reason = QStringLiteral("it is not a design file this program can convert");
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

DesignSession::DesignSession(bool developerMode, bool richText) : m_developerMode(developerMode), m_richText(richText)
{
    ConvertedDesigns::install();
}

DesignSession::~DesignSession() = default;

// --- designs ---------------------------------------------------------------------

DesignSession::Result DesignSession::applyDesignText(const QByteArray &text, Origin origin)
{
    // Parse into a new design; refuse a settings format newer than ours.
    DesignLoader::Design parsed = DesignLoader::parseDesign(text, m_richText);
    if (!parsed.model) {
        Result refusal = refused(parsed.message);
        if (!parsed.detail.isEmpty())
            refusal.details.insert(parsed.message, parsed.detail);
        return refusal;
    }

    // Fit the design to a connected amplifier, or refuse it. While connected
    // the design shown has the amplifier's model (every load then takes its
    // overlay), so that is the model a design from disk must be for.
    ModelAdaptation::Context context;
    context.developerMode = m_developerMode;
    context.loadingFromDevice = origin == Origin::Amplifier;
    context.connected = isConnected();
    context.currentModel = isConnected() ? connectedModel() : QString();
    context.overlay = [this](ElemModel *design) { return m_link.overlayModelConfig(design); };
    const ModelAdaptation::Result adapted = ModelAdaptation::adapt(parsed.model.get(), context);
    if (!adapted.ok()) {
        Result refusal = refused(adapted.message);
        if (adapted.outcome == ModelAdaptation::Outcome::WrongModel)
            refusal.details.insert(adapted.message, QLatin1String(Messages::WrongModelDetail));
        return refusal;
    }

    Result r;
    r.designReplaced = true;
    r.previousDesign = std::move(m_design);
    m_design = std::move(parsed.model);
    ++m_designGeneration;
    compareLiveWithHeld();

    // The amplifier runs the new design before anything shows it.
    if (isConnected() && m_link.pushAllElements(m_design.get()) == AmplifierLink::Status::ConnectionLost) {
        r.connectionLost = true;
        r.linkStatus = AmplifierLink::Status::ConnectionLost;
    }
    return r;
}

DesignSession::Result DesignSession::loadFile(const QString &path)
{
    const DesignLoader::Text text = DesignLoader::readDesignText(path);
    if (text.status != DesignLoader::Status::Ok) {
        Result r = refused(text.message);
        if (text.status == DesignLoader::Status::CannotOpen && !path.isEmpty())
            r.details.insert(text.message, openFailureDetail(path));
        // The file, then where and what the reader found wrong in it.
        if (text.status == DesignLoader::Status::ConversionFailed && !text.detail.isEmpty())
            r.details.insert(text.message, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), text.detail));
        return r;
    }
    return applyDesignText(text.text);
}

QString DesignSession::defaultDesignPath() const
{
    return isConnected() ? m_link.modelDefaultPath() : QLatin1String(BuiltInDesigns::UnassignedDesign);
}

DesignSession::Result DesignSession::saveToDisk(const QString &path)
{
    if (!m_design)
        return Result();
    const DesignFile::Result saved = DesignFile::save(m_design.get(), path);
    if (!saved.ok())
        return refused(saved.message);
    return Result();
}

DesignSession::Result DesignSession::revertToSaved()
{
    if (!m_design)
        return Result();
    m_design->restoreAllSaved();
    return applyDesignText(m_design->toXmlBytes());
}

DesignSession::Result DesignSession::revertToFactory()
{
    if (!m_design)
        return Result();
    m_design->restoreAllFactory();
    return applyDesignText(m_design->toXmlBytes());
}

// --- edits -----------------------------------------------------------------------

AmplifierLink::Status DesignSession::writeLiveValues(Elem *elem, const QVariantList &values)
{
    if (!elem)
        return AmplifierLink::Status::Ok;
    elem->restoreLive(values);
    return writeEdit(elem);
}

AmplifierLink::Status DesignSession::writeEdit(const Elem *elem)
{
    if (!elem || !m_design)
        return AmplifierLink::Status::Ok;
    AmplifierLink::Status status = AmplifierLink::Status::Ok;
    switch (elem->elemKind()) {
    case KindSystem:
        // Also while not connected: "SXVRBP" and the daisy-chain delays follow
        // the chain settings in the design.
        status = m_link.writeSystem(m_design.get());
        break;
    case KindOptiongroup: {
        // Null when the selection indexes no option: nothing of an option is sent then.
        const ElemOption *option = static_cast<const ElemOptiongroup *>(elem)->selectedOption();
        status = option ? m_link.writeFrames(DspEncoding::containerFrames(*option)) : AmplifierLink::Status::Ok;
        break;
    }
    default:
        status = m_link.writeElement(elem);
        break;
    }
    // The window also sends values again that did not change (after a load):
    // what counts is whether the design still is the stored one.
    compareLiveWithHeld();
    return status;
}

void DesignSession::compareLiveWithHeld()
{
    if (isConnected() && m_design)
        m_storedMatch = !m_heldText.isEmpty() && m_design->toXmlBytes() == m_heldText ? StoredMatch::Equal
                                                                                      : StoredMatch::NotStored;
}

// --- the amplifier -----------------------------------------------------------------

DesignSession::Result DesignSession::linkResult(const AmplifierLink::Result &r) const
{
    Result out;
    out.ok = r.ok();
    out.messages = r.messages;
    out.linkClosed = r.linkClosed;
    out.linkStatus = r.status;
    out.connectionLost = r.status == AmplifierLink::Status::ConnectionLost;
    out.designText = r.designText;
    if (r.nothingStored)
        out.details.insert(QLatin1String(Messages::LoadingFromDeviceFailed),
                           QLatin1String(Messages::NothingStoredDetail));
    if (r.status == AmplifierLink::Status::WrongModel && !r.messages.isEmpty())
        out.details.insert(r.messages.constFirst(), QLatin1String(Messages::WrongModelDetail));
    return out;
}

QString DesignSession::connectedModel() const
{
    ElemModel model;
    ProjectReader reader;
    return reader.read(m_link.modelConfigXml(), &model) ? model.system()->model() : QString();
}

QList<HidSmbusDeviceInfo> DesignSession::attachedAmplifiers()
{
    return AmplifierLink::attachedAmplifiers();
}

DesignSession::Result DesignSession::connectToAmplifier(const QString &serial)
{
    // The bypass selectors are those of the design shown; before any design
    // loaded there are none to set.
    const ElemModel none;
    m_heldText.clear();
    m_storedMatch = StoredMatch::Unknown;
    Result r = linkResult(m_link.connectToDevice(m_design ? *m_design : none, serial));
    if (r.ok)
        m_known.insert(m_link.serialString(), {m_link.modelLabel(), QString(QLatin1Char(m_link.firmwareVersion()))});
    return r;
}

QList<DesignSession::AmplifierChoice> DesignSession::amplifierChoices() const
{
    QList<AmplifierChoice> out;
    for (const HidSmbusDeviceInfo &b : attachedAmplifiers()) {
        const QPair<QString, QString> known = m_known.value(b.serialString);
        out.append({b.productString, b.serialString, known.first, known.second});
    }
    return out;
}

void DesignSession::disconnect()
{
    m_link.disconnect();
    m_heldText.clear();
    m_storedMatch = StoredMatch::Unknown;
}

QByteArray DesignSession::fittedText(const QByteArray &text, Origin origin) const
{
    DesignLoader::Design parsed = DesignLoader::parseDesign(text, m_richText);
    if (!parsed.model)
        return QByteArray();
    ModelAdaptation::Context context;
    context.developerMode = m_developerMode;
    context.loadingFromDevice = origin == Origin::Amplifier;
    context.connected = isConnected();
    context.currentModel = isConnected() ? connectedModel() : QString();
    context.overlay = [this](ElemModel *design) { return m_link.overlayModelConfig(design); };
    if (!ModelAdaptation::adapt(parsed.model.get(), context).ok())
        return QByteArray();
    return parsed.model->toXmlBytes();
}

void DesignSession::heldIsCurrent()
{
    if (!isConnected() || !m_design)
        return;
    m_heldText = m_design->toXmlBytes();
    m_storedMatch = StoredMatch::Equal;
}

DesignSession::Result DesignSession::readHeldDesign(HeldDesign *out)
{
    *out = HeldDesign();
    AmplifierLink::StoredState state = AmplifierLink::StoredState::Read;
    const AmplifierLink::Result read = m_link.readDeviceImage(&state);
    Result r;
    r.linkStatus = read.status;
    if (read.status == AmplifierLink::Status::NotConnected) {
        r.ok = false;
        return r;
    }
    m_heldText.clear();
    m_storedMatch = StoredMatch::NotStored;
    switch (state) {
    case AmplifierLink::StoredState::TransferFailed:
        // A bus that fails here fails the push or the pull as well.
        m_link.disconnect();
        m_storedMatch = StoredMatch::Unknown;
        r.ok = false;
        r.linkClosed = true;
        r.messages << QLatin1String(Messages::HeldDesignReadFailed);
        return r;
    case AmplifierLink::StoredState::Erased:
        out->state = HeldDesign::State::Erased;
        return r;
    case AmplifierLink::StoredState::Unreadable:
        out->state = HeldDesign::State::Unreadable;
        return r;
    case AmplifierLink::StoredState::Read:
        break;
    }
    r.designText = read.designText;

    // Its own model and version first, before the model's overlay replaces them.
    ElemModel own;
    {
        ProjectReader reader;
        bool parsed = false;
        try {
            parsed = reader.read(read.designText, &own);
        } catch (const std::bad_alloc &) {
            parsed = false;
        }
        if (!parsed) {
            out->state = HeldDesign::State::Unreadable;
            return r;
        }
    }
    out->model = own.system()->model();
    out->configVersion = QString::number(own.system()->configVersion(), 'f', 2);
    if (own.system()->configVersion() > DesignLoader::SupportedConfigVersion) {
        out->state = HeldDesign::State::Newer;
        return r;
    }
    const QByteArray held = fittedText(read.designText, Origin::Amplifier);
    if (held.isEmpty()) {
        out->state = HeldDesign::State::Unreadable;
        return r;
    }
    out->state = HeldDesign::State::Read;
    m_heldText = held;
    // The open design as a push would save it; as it is, when the amplifier's
    // model would refuse it.
    QByteArray open;
    if (m_design) {
        open = fittedText(m_design->toXmlBytes(), Origin::Disk);
        if (open.isEmpty())
            open = m_design->toXmlBytes();
    }
    out->differences = DesignComparison::compare(held, open);
    compareLiveWithHeld();
    return r;
}

namespace {

// The link's steps, counted out of one more: the whole-design write after it.
AmplifierLink::Progress withDspWrite(const AmplifierLink::Progress &progress)
{
    if (!progress)
        return progress;
    return [progress](AmplifierLink::Step step, int done, int total) { progress(step, done, total + 1); };
}

} // namespace

DesignSession::Result DesignSession::saveToAmplifier(const Progress &progress)
{
    if (!m_design)
        return Result();
    Result r = linkResult(m_link.saveConfigurationToDevice(*m_design, m_developerMode, withDspWrite(progress)));
    if (!r.ok)
        return r;
    return applyFromAmplifier(r, progress, AmplifierLink::SaveSteps);
}

DesignSession::Result DesignSession::applyFromAmplifier(const Result &r, const Progress &progress, int linkSteps)
{
    // The design as saved or read, with the amplifier model's overlay:
    // applied as one read from the amplifier, so that the model check does
    // not refuse it. Applying it writes it to the DSP while connected.
    if (progress && isConnected())
        progress(AmplifierLink::Step::DspWrite, linkSteps, linkSteps + 1);
    Result applied = applyDesignText(r.designText, Origin::Amplifier);
    applied.ok = true;
    applied.messages = r.messages + applied.messages;
    applied.designText = r.designText;
    if (applied.designReplaced && !applied.connectionLost)
        heldIsCurrent();
    return applied;
}

DesignSession::Result DesignSession::readStoredDesign(const Progress &progress)
{
    return linkResult(m_link.loadConfigurationFromDevice(progress));
}

DesignSession::Result DesignSession::loadFromAmplifier(const Progress &progress)
{
    Result r = readStoredDesign(withDspWrite(progress));
    if (!r.ok)
        return r;
    return applyFromAmplifier(r, progress, AmplifierLink::LoadSteps);
}

QString DesignSession::heldSummary(const HeldDesign &held) const
{
    QString text = QStringLiteral("The amplifier: %1, firmware version '%2', serial number %3.\n")
                       .arg(m_link.modelLabel(), QString(QLatin1Char(m_link.firmwareVersion())), m_link.serialString());
    const auto settings = [](int n) {
        return n == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(n);
    };
    switch (held.state) {
    case HeldDesign::State::Erased:
        return text + QStringLiteral("Its memory is erased: it holds no stored design.");
    case HeldDesign::State::Unreadable:
        return text + QStringLiteral("Its stored design cannot be read.");
    case HeldDesign::State::Newer:
        return text
            + QStringLiteral("It holds a %1 design in settings version %2, newer than this program can read.")
                  .arg(held.model, held.configVersion);
    case HeldDesign::State::Read:
        break;
    }
    text += QStringLiteral("It holds a %1 design, settings version %2, ").arg(held.model, held.configVersion);
    const int n = int(held.differences.size());
    if (n == 0)
        return text + QStringLiteral("equal to the open design.");
    text += QStringLiteral("which differs from the open design in %1").arg(settings(n));
    if (n > ShownDifferences)
        return text + QStringLiteral("; the first %1:").arg(ShownDifferences);
    return text + QLatin1Char(':');
}

DesignSession::Result DesignSession::compareWithAmplifier(StoredDifference *out)
{
    *out = StoredDifference();
    if (!m_design)
        return Result();
    AmplifierLink::StoredComparison c;
    Result r = linkResult(m_link.compareWithStored(*m_design, m_developerMode, &c));
    out->equal = c.equal;
    out->block = QLatin1String(c.block == AmplifierLink::StoredComparison::Block::Master ? "master block"
                                                                                         : "stored design");
    out->address = c.address;
    out->held = c.held;
    out->wanted = c.wanted;
    return r;
}

QStringList DesignSession::plainFailureTexts(const Result &r)
{
    using Status = AmplifierLink::Status;
    if (r.linkStatus == Status::VersionConflict)
        return {Messages::versionConflictPlainText(QLatin1String(Messages::SaveVersionConflictHeadline))};
    if (r.linkStatus == Status::ConnectionLost)
        return {QLatin1String(Messages::ConnectionLost)};
    if (!r.messages.isEmpty())
        return r.messages;
    if (r.linkStatus == Status::SeveralBridges)
        return {QStringLiteral("ERROR: More than one amplifier is attached.")};
    return {QStringLiteral("ERROR: The amplifier did not answer.")};
}

DesignSession::Result DesignSession::superviseConnection()
{
    return linkResult(m_link.superviseConnection());
}
