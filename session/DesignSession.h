#pragma once

#include "AmplifierLink.h"
#include "DesignComparison.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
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

    // What the connected amplifier holds, as read before the choice between
    // pushing and pulling.
    struct HeldDesign {
        enum class State {
            Read,       // a stored design, compared with the open design
            Erased,     // the memory holds no design
            Unreadable, // what it holds cannot be read as a design (corrupt, refused)
            Newer,      // a design in a settings format newer than this program's
        };
        State state = State::Erased;
        // The stored design's own model and settings version ("1.30"), when
        // it could be read that far.
        QString model;
        QString configVersion;
        // Read: every setting in which the stored design (as a pull would
        // apply it) differs from the open design (as a push would save it);
        // empty when they are equal.
        QList<DesignComparison::Difference> differences;
        bool equal() const { return state == State::Read && differences.isEmpty(); }
    };

    // While connected: whether the amplifier's stored design is the live
    // design, as the program writes both. Equal after a push or a pull (and
    // after an edit or a load that brings back what is stored); NotStored
    // after an edit that changes a value, or when the amplifier holds
    // nothing this program can read.
    enum class StoredMatch { Unknown, Equal, NotStored };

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

    // The amplifiers attached now, first to last, with their product and
    // serial strings (nothing is opened).
    static QList<HidSmbusDeviceInfo> attachedAmplifiers();
    // The same, each with what this session learnt of it when it was last
    // connected: its model and firmware version (empty until then).
    struct AmplifierChoice {
        QString productString;
        QString serialString;
        QString model;
        QString firmwareVersion;
    };
    QList<AmplifierChoice> amplifierChoices() const;
    // Opens the bridge and identifies the amplifier (AmplifierLink::connectToDevice
    // with the current design's bypass selectors): the only one attached, or
    // the one with this serial string.
    Result connectToAmplifier(const QString &serial = QString());
    void disconnect();
    // Told as each step of a save or a load starts (AmplifierLink::Step);
    // the whole-design write of the design applied afterwards is the last
    // step, DspWrite. Optional; it must not use the session.
    using Progress = AmplifierLink::Progress;
    // Saves the design into the amplifier's memory, then applies the design as
    // saved (as one read from the amplifier).
    Result saveToAmplifier(const Progress &progress = Progress());
    // Reads the amplifier's stored design (kept in the result's designText)
    // without applying it; a failure closes the link.
    Result readStoredDesign(const Progress &progress = Progress());
    // readStoredDesign, then applies it as a design read from the amplifier.
    Result loadFromAmplifier(const Progress &progress = Progress());
    // Reads the stored design as a pull does, without applying it, and
    // compares it with the open design. A failed transfer ends the
    // connection with a message; a design that cannot be read is a
    // HeldDesign state, not a failure.
    Result readHeldDesign(HeldDesign *out);
    StoredMatch storedMatch() const { return isConnected() ? m_storedMatch : StoredMatch::Unknown; }
    // How many differing settings are listed where the held design is shown.
    static constexpr int ShownDifferences = 20;
    // What the connected amplifier is and holds, in sentences: its model,
    // firmware version and serial number, then what it holds and whether
    // that equals the open design (with the count of the settings that
    // differ, and how many of them are listed).
    QString heldSummary(const HeldDesign &held) const;

    // The first byte the amplifier's EEPROM holds that a save of the current
    // design would write otherwise: in which block ("master block" or
    // "stored design"), where, and the two values.
    struct StoredDifference {
        bool equal = false;
        QString block;
        quint16 address = 0;
        quint8 held = 0;   // what the EEPROM holds there
        quint8 wanted = 0; // what a save would write
    };
    // What the amplifier's EEPROM holds against what saving the current
    // design would write there (AmplifierLink::compareWithStored).
    Result compareWithAmplifier(StoredDifference *out);

    // A failed amplifier operation in plain words, for a face without
    // dialogs of its own: the version conflict in its plain-text form, the
    // lost connection, or the operation's messages; a failure the link leaves
    // without a message gets one.
    static QStringList plainFailureTexts(const Result &r);
    // The supervision check of a connected link: the messages of a bridge
    // that went away or an amplifier that was switched off.
    Result superviseConnection();

private:
    Result linkResult(const AmplifierLink::Result &r) const;
    // Applies a design saved into or read from the amplifier, telling the
    // whole-design write as the last of linkSteps + 1 steps.
    Result applyFromAmplifier(const Result &r, const Progress &progress, int linkSteps);
    // A design text as it would be applied now (parsed and fitted to the
    // connected amplifier), as the program writes it; empty when refused.
    QByteArray fittedText(const QByteArray &text, Origin origin) const;
    // The stored design is known to be the design just applied (after a push or a pull).
    void heldIsCurrent();
    // Whether the live design is the stored one, while connected.
    void compareLiveWithHeld();
    // The model of the connected amplifier's default design.
    QString connectedModel() const;

    const bool m_developerMode;
    const bool m_richText;
    std::unique_ptr<ElemModel> m_design;
    quint64 m_designGeneration = 0;
    AmplifierLink m_link;
    // The connected amplifier's stored design as a pull would apply it (empty:
    // unknown, or nothing readable), and how it stands to the live design.
    QByteArray m_heldText;
    StoredMatch m_storedMatch = StoredMatch::Unknown;
    // Model and firmware version of each amplifier connected so far, by serial.
    QHash<QString, QPair<QString, QString>> m_known;
};
