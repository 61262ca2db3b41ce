#include "DesignSession.h"

#include "BuiltInDesigns.h"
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
{}

DesignSession::~DesignSession() = default;

// --- designs ---------------------------------------------------------------------

DesignSession::Result DesignSession::applyDesignText(const QByteArray &text, Origin origin)
{
    // Parse into a new design; refuse a settings format newer than ours.
    DesignLoader::Design parsed = DesignLoader::parseDesign(text, m_richText);
    if (!parsed.model)
        return refused(parsed.message);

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
    switch (elem->elemKind()) {
    case KindSystem:
        // Also while not connected: "SXVRBP" and the daisy-chain delays follow
        // the chain settings in the design.
        return m_link.writeSystem(m_design.get());
    case KindOptiongroup: {
        // Null when the selection indexes no option: nothing of an option is sent then.
        const ElemOption *option = static_cast<const ElemOptiongroup *>(elem)->selectedOption();
        return option ? m_link.writeFrames(DspEncoding::containerFrames(*option)) : AmplifierLink::Status::Ok;
    }
    default:
        return m_link.writeElement(elem);
    }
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

DesignSession::Result DesignSession::connectToAmplifier()
{
    // The bypass selectors are those of the design shown; before any design
    // loaded there are none to set.
    const ElemModel none;
    return linkResult(m_link.connectToDevice(m_design ? *m_design : none));
}

void DesignSession::disconnect()
{
    m_link.disconnect();
}

DesignSession::Result DesignSession::saveToAmplifier()
{
    if (!m_design)
        return Result();
    Result r = linkResult(m_link.saveConfigurationToDevice(*m_design, m_developerMode));
    if (!r.ok)
        return r;
    // The design as saved, with the amplifier model's overlay: applied as one
    // read from the amplifier, so that the model check does not refuse it.
    Result applied = applyDesignText(r.designText, Origin::Amplifier);
    applied.ok = true;
    applied.messages = r.messages + applied.messages;
    applied.designText = r.designText;
    return applied;
}

DesignSession::Result DesignSession::readStoredDesign()
{
    return linkResult(m_link.loadConfigurationFromDevice());
}

DesignSession::Result DesignSession::loadFromAmplifier()
{
    Result r = readStoredDesign();
    if (!r.ok)
        return r;
    Result applied = applyDesignText(r.designText, Origin::Amplifier);
    applied.ok = true;
    applied.designText = r.designText;
    return applied;
}

DesignSession::Result DesignSession::superviseConnection()
{
    return linkResult(m_link.superviseConnection());
}
