#pragma once

#include "AmplifierLink.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class Elem;
class ElemModel;

// The open design and the amplifier it is written to, without widgets: the
// design workflows that the window and the command-line companion share.
//
// The session owns the current design and the amplifier link. Every workflow
// is one call that returns what happened and the messages to show, in order;
// the caller presents them (the window in its message boxes, the command line
// on stderr) and, where the design was replaced, rebinds what shows it.
//
// Replacing the design: the previous design comes back in the result, so
// that whatever still points into it (tables, curves, control bindings) can
// move to the new one before it goes.
//
// Every edit reaches the amplifier through writeEdit(): the element's live
// frames, the system write (which also keeps the values derived from the
// daisy chain in step, connected or not), or the frames of the option chosen
// by the option group.
class DesignSession
{
public:
    // Where a design text comes from. A design read from the amplifier (or
    // the one just saved into it) always takes the connected model's overlay;
    // one from disk is checked against the connected model first.
    enum class Origin { Disk, Amplifier };

    struct Result {
        // The operation succeeded. For saveToAmplifier and loadFromAmplifier:
        // the amplifier part succeeded; whether the design read or saved could
        // then be applied is designReplaced.
        bool ok = true;
        // The texts to show, in this order; empty when nothing is shown.
        QStringList messages;
        // A second line for a message, by the message's text: the file and
        // the system's reason, what the amplifier holds, what to do.
        QHash<QString, QString> details;
        // A frame failed on the way: the link is closed and the caller shows
        // the lost-connection warning after the messages.
        bool connectionLost = false;
        // The link operation ended the connection.
        bool linkClosed = false;
        // The status of the amplifier operation, where there was one.
        AmplifierLink::Status linkStatus = AmplifierLink::Status::Ok;
        // The design was replaced; the previous one (null before the first)
        // stays alive here until the caller lets it go.
        bool designReplaced = false;
        std::unique_ptr<ElemModel> previousDesign;
        // A design text read from the amplifier (readStoredDesign, pull).
        QByteArray designText;
    };

    // developerMode loads and saves every design as it is. richText: the
    // version-conflict message in the window's rich-text form (false gives
    // the plain-text form of the command line).
    explicit DesignSession(bool developerMode, bool richText = true);
    ~DesignSession();
    DesignSession(const DesignSession &) = delete;
    DesignSession &operator=(const DesignSession &) = delete;

    bool developerMode() const { return m_developerMode; }
    // Null until the first successful load.
    ElemModel *design() const { return m_design.get(); }
    // Counts the designs installed so far: work prepared on one design can
    // tell that it has been replaced (a new design may reuse the address).
    quint64 designGeneration() const { return m_designGeneration; }
    AmplifierLink &link() { return m_link; }
    const AmplifierLink &link() const { return m_link; }
    bool isConnected() const { return m_link.isConnected(); }

    // --- designs ---------------------------------------------------------------

    // Parses a design text and makes it the current design: the version
    // check, the fitting to a connected amplifier's model (a design for
    // another model is refused), and the whole-design write while connected.
    // A refused text leaves the design and the amplifier as they were.
    Result applyDesignText(const QByteArray &text, Origin origin = Origin::Disk);
    // Reads a project file (or a built-in design, ":/...") and applies it.
    Result loadFile(const QString &path);
    // The design "Create New Design" loads: the connected model's default
    // design, or the built-in "Unassigned" one.
    QString defaultDesignPath() const;
    // Writes the design to a project file; on success its live values become
    // its saved values.
    Result saveToDisk(const QString &path);
    // The design with its saved (factory) values, applied again.
    Result revertToSaved();
    Result revertToFactory();

    // --- edits -----------------------------------------------------------------

    // Writes an edited element of the current design to the amplifier.
    // ConnectionLost when a frame failed (the link is then closed).
    AmplifierLink::Status writeEdit(const Elem *elem);
    // Sets an element's live values (as Elem::liveValues() gives them: a
    // filter stage's type, frequency, level and Q) as one edit, and writes it.
    AmplifierLink::Status writeLiveValues(Elem *elem, const QVariantList &values);

    // --- the amplifier -----------------------------------------------------------

    // Opens the bridge and identifies the amplifier (AmplifierLink::connectToDevice
    // with the current design's bypass selectors).
    Result connectToAmplifier();
    void disconnect();
    // Saves the design into the amplifier's memory, then applies the design as
    // saved (as one read from the amplifier).
    Result saveToAmplifier();
    // Reads the amplifier's stored design (kept in the result's designText)
    // without applying it; a failure closes the link.
    Result readStoredDesign();
    // readStoredDesign, then applies it as a design read from the amplifier.
    Result loadFromAmplifier();
    // The supervision check of a connected link: the messages of a bridge
    // that went away or an amplifier that was switched off.
    Result superviseConnection();

private:
    Result linkResult(const AmplifierLink::Result &r) const;
    // The model of the connected amplifier's default design.
    QString connectedModel() const;

    const bool m_developerMode;
    const bool m_richText;
    std::unique_ptr<ElemModel> m_design;
    quint64 m_designGeneration = 0;
    AmplifierLink m_link;
};
