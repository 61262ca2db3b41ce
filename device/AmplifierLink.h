#pragma once

#include "DspEncoding.h"
#include "SmbusTransport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class Elem;
class ElemModel;

// The connection to one amplifier, without widgets: connect, supervision,
// live writes, the whole-design and system writes, saving the configuration
// image and reading the stored design back. It talks to the bridge through
// its own SmbusTransport (one bridge handle, opened by connectToDevice and
// closed by disconnect or when the connection ends) and never shows
// anything: every operation returns a Status and the message texts the
// window shows, in order, in its one message box.
//
// DesignSession runs the design workflows on it (connect, the live writes of
// edits, the whole-design write of a load, save, load from the amplifier,
// supervision) and hands the results on to the window or the command line.
//
// A save works on a copy of the design (its project text read back), so the
// window's design and everything bound to it stay untouched until the window
// applies r.designText; that text already carries the connected model's
// option overlay, and is applied as a design read from the amplifier so that
// the model check of a load does not refuse it.
//
// Ending the connection: a failed live frame, a refused save, a failed block
// write, a save whose memory cannot be read first or does not read back as
// written, and a failed load close the bridge before returning (isConnected()
// is then false). Supervision only reports: the caller closes the bridge
// after showing the message, so that it still finds the link connected.
//
// Messages are returned, not shown between steps: a save reports its failed
// block writes after all three writes have run, so no supervision run can
// fall between them.
class AmplifierLink
{
public:
    enum class Status {
        Ok,
        // connectToDevice
        AlreadyConnected,
        NoBridge,
        SeveralBridges,         // two or more bridges and none chosen: nothing is done and nothing shown
        SerialNotAttached,      // no attached bridge has the serial string asked for
        OpenFailed,             // the bridge could not be opened, or its latch not read
        AmplifierOff,           // off or in stand-by; the bridge was closed again
        ModelDefaultUnreadable, // the model's default design cannot be opened
        ModelDefaultNotConverted,
        // any operation that needs a connection
        NotConnected,
        ConnectionLost, // a frame failed: the link is closed; the window runs showCommError()
        // readDeviceImage / loadConfigurationFromDevice
        ReadFailed,
        // saveConfigurationToDevice
        StoredDesignUnreadable, // the design to save does not read back: save abandoned, link unchanged
        VersionConflict,        // the amplifier holds a newer settings format: link closed
        ModelOverlayFailed,     // link closed
        WrongModel,             // the design is for another model: link closed
        DesignTooLarge,         // the image would not fit: nothing written, link unchanged
        WriteFailed,            // a block write failed: the other writes ran, design not committed, link closed
        PreReadFailed,          // what the EEPROM holds could not be read: nothing written, link closed
        ReadBackFailed,         // what was written could not be read back: design not committed, link closed
        VerifyFailed,           // what was written reads back differently: design not committed, link closed
        // superviseConnection
        BridgeGone,
    };

    struct Result {
        Status status = Status::Ok;
        // The texts to show, in this order; empty when nothing is shown.
        QStringList messages;
        // The operation ended the connection (the bridge is closed).
        bool linkClosed = false;
        // Ok from readDeviceImage / loadConfigurationFromDevice: the stored
        // design, converted. Ok from saveConfigurationToDevice: the design as
        // saved (model overlay applied, values committed).
        QByteArray designText;
        // loadConfigurationFromDevice: the amplifier holds no stored design at all.
        bool nothingStored = false;

        bool ok() const { return status == Status::Ok; }
    };

    // The steps of a save to the amplifier, in the order it runs them, and
    // of a load from it.
    enum class Step {
        PreRead,          // reading what the amplifier holds where the save writes
        ParameterBlock,   // writing the parameter block to the controller
        MasterBlock,      // writing the master block to the EEPROM
        StoredDesign,     // writing the stored design to the EEPROM
        ReadBack,         // reading back what was written
        ReadStoredDesign, // a load: reading the stored design
        DspWrite,         // the design as saved or loaded, written to the DSP (DesignSession)
    };
    // Told as each step starts: done of total steps are behind it. Optional
    // (null: nobody listens); it must not use the link.
    using Progress = std::function<void(Step step, int done, int total)>;
    static constexpr int SaveSteps = 5;
    static constexpr int LoadSteps = 1;

    // One row of the model table.
    struct ModelEntry {
        QString label;    // "KX20", "KX30", "Tolmar7" or "???"
        QString resource; // the model's built-in default design
    };

    // Power bits of the bridge's latch: both set means the amplifier is on.
    static constexpr quint8 PowerBits = 0x30;
    // The bypass selectors that connect puts into their working position
    // (channel 2), in this order.
    static const char *const BypassSelectors[4];

    AmplifierLink();
    ~AmplifierLink();
    AmplifierLink(const AmplifierLink &) = delete;
    AmplifierLink &operator=(const AmplifierLink &) = delete;

    // Opens the bridge, checks power, reads the firmware version and the
    // identity strings, recognises the model, converts the model's default
    // design (kept as modelConfigXml()) and sends the bypass selectors of
    // `design` (setBypassSelectors). Ok leaves the link connected; every
    // other status leaves it closed. Without a serial the only attached
    // bridge is opened (several: SeveralBridges); with one, the bridge whose
    // serial string it is, among any number attached.
    Result connectToDevice(const ElemModel &design, const QString &serial = QString());
    // The bridges attached now (product and serial strings), first to last.
    static QList<HidSmbusDeviceInfo> attachedAmplifiers();
    // Closes the bridge; harmless when not connected.
    void disconnect();
    bool isConnected() const { return m_connected; }

    // Sends [i2cAddr, 00 00 00 02] for each of BypassSelectors that the
    // design has, whatever the selector's own value.
    Status setBypassSelectors(const ElemModel &design);

    // Live writes to the DSP (and the controller for the system write). Each
    // does nothing and returns NotConnected while not connected; the first
    // failed frame ends the connection and returns ConnectionLost.
    Status writeFrames(const QVector<SmbusFrame> &frames);
    // An element's live frames; mixers and multipliers have none (Ok).
    Status writeElement(const Elem *elem);
    // The system write. The values derived from the daisy chain ("SXVRBP",
    // the compensation delays) are set in the design also while not connected.
    Status writeSystem(ElemModel *design);
    // The whole-design write: the system write, then every element in the
    // amplifier's order (DspEncoding::designFrames).
    Status pushAllElements(ElemModel *design);

    // Lays modelConfigXml() over the design: its model name, config_version
    // and option-group options. False when that text does not read.
    bool overlayModelConfig(ElemModel *design) const;

    // What reading the stored design found: a design, an erased memory, a
    // failed transfer, or data that cannot be read as a design.
    enum class StoredState { Read, Erased, TransferFailed, Unreadable };

    // Reads the stored design from the EEPROM and converts it; Ok keeps the
    // text as deviceConfigXml() and returns it. ReadFailed on a failed
    // transfer, a length word above 0x4000, data that does not unpack, and a
    // conversion failure (which alone has a message). The link stays open.
    Result readDeviceImage();
    // The same, telling also what was found.
    Result readDeviceImage(StoredState *state);
    // readDeviceImage for "Load From Amplifier": a failure adds
    // Messages::LoadingFromDeviceFailed and closes the link.
    Result loadConfigurationFromDevice(const Progress &progress = Progress());

    // The save sequence. Unless developerMode: the stored design's version is
    // checked (a failed transfer or an erased memory skips the check without
    // a message; a stored design that cannot be read, corrupt or refused as
    // hostile, is replaced with Messages::StoredDesignReplaced on success),
    // and the design must be "Unassigned" (any case) or named in
    // productString(); it then gets the model overlay. Then the save is
    // verified and differential: the EEPROM ranges of the master block and
    // the stored design are read first (PreReadFailed when that fails:
    // nothing is written), the parameter block is written whole and of the
    // two EEPROM blocks only the 32-byte chunks that differ from what the
    // EEPROM holds. A failed write adds its message and the remaining writes
    // still run, but the result is WriteFailed. Then every chunk written is
    // read back and compared: ReadBackFailed or VerifyFailed (the message
    // names the block and the first address that differs) fail the save.
    // A failed save commits nothing and closes the link. An image too large
    // for the amplifier's memory is refused unwritten.
    // Steps told to progress: PreRead, ParameterBlock, MasterBlock,
    // StoredDesign, ReadBack, as far as the save gets.
    Result saveConfigurationToDevice(const ElemModel &design, bool developerMode,
                                     const Progress &progress = Progress());

    // What the EEPROM holds against what a save of the design would write
    // there (the master block and the stored design, made as the save makes
    // them: unless developerMode, the model check and the overlay, which
    // refuse as they do for a save but leave the link open). The controller's
    // parameter block cannot be read and is not compared.
    struct StoredComparison {
        enum class Block { Master, StoredDesign };
        bool equal = false;
        // The first byte that differs, when not equal.
        Block block = Block::Master;
        quint16 address = 0;
        quint8 held = 0;   // what the EEPROM holds there
        quint8 wanted = 0; // what a save would write
    };
    // Ok with *out filled in; a failed read is ReadFailed with
    // Messages::StoredImageUnreadable and closes the link.
    Result compareWithStored(const ElemModel &design, bool developerMode, StoredComparison *out);

    // The supervision check of a connected link: Ok while the bridge is
    // attached and the amplifier powered, else BridgeGone or AmplifierOff with
    // the message; NotConnected does nothing. The link stays open (see above).
    // A link opened by serial is gone when no attached bridge has that serial
    // any more, whatever other amplifiers stay attached.
    Result superviseConnection();

    // What the last connect attempt found; each keeps its value after the
    // connection ends until a later attempt reaches the step that sets it.
    char firmwareVersion() const { return m_firmwareVersion; }
    // The product string after the serial-string rule.
    QString productString() const { return m_productString; }
    QString serialString() const { return m_serialString; }
    // The serial the last connect asked for; empty when it took the only bridge.
    QString requestedSerial() const { return m_requestedSerial; }
    QString modelLabel() const { return m_modelLabel; }
    QString modelDefaultPath() const { return m_modelDefaultPath; }
    QByteArray modelConfigXml() const { return m_modelConfigXml; }
    // The last stored design read and converted successfully.
    QByteArray deviceConfigXml() const { return m_deviceConfigXml; }

    // The product string used for recognition: the serial string from
    // position 9 when it contains "BEJADZFX", from position 10 when it
    // contains "HIKHNUCRH" (both ignoring case, tested in this order, the
    // second winning), else the product string itself.
    static QString effectiveProductString(const QString &product, const QString &serial);
    // The first of "KX20", "KX30", "Tolmar7" the product string contains
    // (case-sensitive), else "???" with the "Unassigned" default design.
    static ModelEntry recognizeModel(const QString &productString);

    // Every transfer as it ends (for transcripts); null for none.
    void setTransferObserver(SmbusTransport::TransferObserver observer);
    // Replaces the clock that bounds every wait for the bridge (so that a bus
    // that never completes can be tested without waiting the response
    // time-out); null restores the steady clock.
    void setClock(SmbusTransport::Clock clock);

private:
    // raw: the bytes read from 0xA000 on (length word and data reads, before
    // the data is cut to its length); empty when a transfer failed.
    Result readStoredDesign(StoredState *state, QByteArray *raw = nullptr);
    // The model check of a save (the design must be "Unassigned" or named in
    // productString()) and the model's overlay, on a copy of the design.
    Result fitToAmplifier(ElemModel *copy, bool closeOnRefusal);
    // Reads what is missing of the EEPROM's length bytes at startAddress,
    // *known holding the first of them already; the bytes are cut to length.
    bool readRest(quint16 startAddress, int length, QByteArray *known);
    // Reads back the written chunks of block at startAddress and compares them.
    Result verifyWritten(quint16 startAddress, const QByteArray &block, const QVector<SmbusTransport::Span> &written,
                         const QString &name);
    Status lose();
    Result fail(Status status, const QString &message, bool close);

    SmbusTransport m_transport;
    bool m_connected = false;
    char m_firmwareVersion = '?';
    QString m_productString;
    QString m_serialString;
    QString m_requestedSerial;
    QString m_modelLabel;
    QString m_modelDefaultPath;
    QByteArray m_modelConfigXml;
    QByteArray m_deviceConfigXml;
};
