// The amplifier connection as the window runs it, against the simulated
// bridge and amplifier: connecting with model recognition and every refusal,
// the push-or-pull dialog, supervision, and the ways a connection is lost
// (cable, power, a target that stops acknowledging), each ending with the
// right messages, indicator and actions and leaving the design in memory as
// it was.
#include "AmplifierBus.h"
#include "WindowRig.h"

#include "AppModel.h"
#include "ConnectionIndicator.h"
#include "DeviceImage.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemGroup.h"
#include "ElemMux2Way.h"
#include "ElemVolumeCtrl.h"
#include "Messages.h"
#include "ProjectReader.h"
#include "StepProgressDialog.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

namespace {

using Fault = SimBridge::Fault;
using Kind = MainWindow::MessageKind;

// The actions that only make sense with a live connection. verifyActions expects each of them
// enabled exactly when connected, and the connect action enabled exactly when not.
const QStringList DeviceActions{"disconnectAction", "firmwareAction", "saveToDeviceAction", "loadFromDeviceAction"};

// Finds a volume control by name in a design's volume group. The static_cast relies on that group
// holding only volume controls, and callers pass only names the built-in designs contain.
ElemVolumeCtrl *volume(const ElemModel *design, const char *name)
{
    const ElemGroup *group = design->volumectrls();
    return static_cast<ElemVolumeCtrl *>(group->at(group->indexOfName(QLatin1String(name))));
}

// The design stored in the simulated EEPROM, converted as a pull converts it.
QByteArray storedDesignText(SimAmplifier &amp)
{
    // The stored design begins with a four-byte length word, and the compressed body follows it.
    // Only the word is read first, so the body read can be sized from it.
    const quint32 length = DeviceImage::lengthWord(amp.eeprom(DeviceImage::StoredDesignAddress, 4));
    // An erased or unreadable EEPROM can yield any length. Anything past the limit counts as no
    // design, and callers detect that with isEmpty().
    if (length > DeviceImage::MaxStoredLength)
        return QByteArray();
    QByteArray text;
    // A body that does not uncompress gives the same empty result, so one check covers both
    // failures.
    if (!DeviceImage::uncompressDesign(amp.eeprom(DeviceImage::StoredDesignAddress + 4, int(length)), &text))
        return QByteArray();
    // The text goes through the same conversion a pull applies, so what is compared is what the
    // window would actually load.
    return DesignConverter::convertText(text).text;
}

// Parses design text into a fresh model and serialises it again. Stored text and the window's
// design are then compared in one canonical XML form rather than as raw text. A text that does not
// parse gives an empty array, which never equals a real design.
QByteArray written(const QByteArray &designText)
{
    ElemModel model;
    ProjectReader reader;
    return reader.read(designText, &model) ? model.toXmlBytes() : QByteArray();
}

// The simulated bridge, noting whether the busy cursor was up at each report
// written to it.
class CursorWatch : public HidBackend
{
public:
    // The counters are shared through a shared_ptr by the backend and every device it opens.
    // Counts therefore accumulate across devices and outlive any device that is closed.
    struct Counts {
        int busy = 0;
        int idle = 0;
        // A change in this count shows whether anything looked for bridges, for example a
        // supervision run between progress steps.
        int deviceCounts = 0; // how often the attached bridges were counted
    };

    // The wrapped SimHidBackend drives the same bridge the rig uses. Traffic still reaches the
    // simulation, and the rig's transcript still records it.
    explicit CursorWatch(std::shared_ptr<SimBridge> bridge) : m_sim(std::make_shared<SimHidBackend>(bridge)) {}
    int deviceCount(quint16 vendorId, quint16 productId) override
    {
        ++counts->deviceCounts;
        return m_sim->deviceCount(vendorId, productId);
    }
    // A failed open is passed through as null. Only a real device gets wrapped, and each wrapped
    // device receives the same Counts.
    std::unique_ptr<HidDevice> open(int index, quint16 vendorId, quint16 productId) override
    {
        auto device = m_sim->open(index, vendorId, productId);
        return device ? std::make_unique<Device>(std::move(device), counts) : nullptr;
    }

    // Public so a test can read the totals after the work under test has finished.
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();

private:
    // Forwards every call to the real device unchanged. Only writeReport observes anything, so
    // reads and feature reports are not counted.
    class Device : public HidDevice
    {
    public:
        Device(std::unique_ptr<HidDevice> inner, std::shared_ptr<Counts> counts)
            : m_inner(std::move(inner)), m_counts(std::move(counts))
        {}
        int writeReport(const quint8 *data, int length) override
        {
            // The override cursor is sampled at the moment each report goes out, not when the
            // operation starts.
            const QCursor *cursor = QApplication::overrideCursor();
            // The conditional chooses which counter to increment. No override cursor, or any shape
            // other than the wait cursor, counts as idle.
            ++(cursor && cursor->shape() == Qt::WaitCursor ? m_counts->busy : m_counts->idle);
            return m_inner->writeReport(data, length);
        }
        int readReport(quint8 *data, int length, int timeoutMs) override
        {
            return m_inner->readReport(data, length, timeoutMs);
        }
        int sendFeatureReport(const quint8 *data, int length) override
        {
            return m_inner->sendFeatureReport(data, length);
        }
        int getFeatureReport(quint8 *data, int length) override { return m_inner->getFeatureReport(data, length); }
        bool productString(QString *text) override { return m_inner->productString(text); }
        bool serialString(QString *text) override { return m_inner->serialString(text); }

    private:
        std::unique_ptr<HidDevice> m_inner;
        std::shared_ptr<Counts> m_counts;
    };

    std::shared_ptr<SimHidBackend> m_sim;
};

} // namespace

// Registering Fault lets it be used as a QTest data column, as in lossInTheMiddleOfASave_data.
Q_DECLARE_METATYPE(SimBridge::Fault)

class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void connectRecognisesTheModel_data();
    void connectRecognisesTheModel();
    void connectRefused_data();
    void connectRefused();

    void pushThroughTheDialog();
    void dialogShowsWhatTheAmplifierHolds_data();
    void dialogShowsWhatTheAmplifierHolds();
    void failedReadOfWhatTheAmplifierHolds();
    void tooltipSaysWhetherTheLiveDesignIsStored();
    void pullThroughTheDialog();
    void pullOfAnEmptyAmplifierFails();
    void busyCursorOnlyWhileTheAmplifierWorks();
    void savesAreConfirmedWithoutAClick();
    void progressDialogNamesTheSteps_data();
    void progressDialogNamesTheSteps();
    void closingTheDialog_data();
    void closingTheDialog();
    void disconnectAndFirmwareVersion();

    void supervision_data();
    void supervision();
    void supervisionWhileNotConnected();
    void liveEditAfterTheCableIsPulled();
    void lossInTheMiddleOfASave_data();
    void lossInTheMiddleOfASave();
    void noAcknowledgeDuringTheWholeDesignWrite_data();
    void noAcknowledgeDuringTheWholeDesignWrite();

private:
    // Shared checks for the disconnected indicator and action states. They are used after every
    // way a connection can end.
    static void verifyNotConnectedLook(WindowRig &rig);
    static void verifyActions(WindowRig &rig, bool connected);
};

void TestConnection::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

// Checks the full "not connected" look: the indicator style, the tooltip, an empty label, and
// isConnected() false. The QVERIFY2 prints any leftover label text on failure.
void TestConnection::verifyNotConnectedLook(WindowRig &rig)
{
    QPushButton *status = rig.window->statusButton();
    QCOMPARE(status->styleSheet(), QLatin1String(ConnectionIndicator::NotConnectedStyle));
    QCOMPARE(status->toolTip(), QStringLiteral("Not Connected."));
    QVERIFY2(status->text().isEmpty(), qPrintable(status->text()));
    QVERIFY(!rig.window->isConnected());
}

// The action's object name doubles as the failure message, so a mismatch names the offending
// action.
void TestConnection::verifyActions(WindowRig &rig, bool connected)
{
    QCOMPARE(rig.control<QAction>("connectAction")->isEnabled(), !connected);
    for (const QString &name : DeviceActions)
        QVERIFY2(rig.control<QAction>(qPrintable(name))->isEnabled() == connected, qPrintable(name));
}

// --- connecting -------------------------------------------------------------------------

void TestConnection::connectRecognisesTheModel_data()
{
    // product and serial are what the simulated bridge reports. label is the expected indicator
    // text, resource the expected default-design path, and effectiveProduct the product string the
    // link should end up reporting.
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("effectiveProduct");

    QTest::newRow("KX20") << "Tamsu KX20 Subwoofer"
                          << "SIM00001"
                          << "KX20" << builtInPath("kx20") << "Tamsu KX20 Subwoofer";
    QTest::newRow("KX30") << "Tamsu KX30"
                          << "SIM00001"
                          << "KX30" << builtInPath("kx30") << "Tamsu KX30";
    QTest::newRow("Tolmar7") << "Tolmar7 Amp"
                             << "SIM00001"
                             << "Tolmar7" << builtInPath("tolmar7") << "Tolmar7 Amp";
    QTest::newRow("unknown product") << "Simulated Amplifier"
                                     << "SIM00001"
                                     << "???" << builtInPath("unassigned") << "Simulated Amplifier";
    // Recognition is case-sensitive: the same words in lower case are not matched.
    QTest::newRow("case matters in the product") << "tamsu kx20"
                                                 << "SIM00001"
                                                 << "???" << builtInPath("unassigned") << "tamsu kx20";
    // When the product string holds two model words, the one this row expects wins even though it
    // comes second, so recognition is not simply the first word found.
    QTest::newRow("KX20 wins over KX30") << "KX30/KX20"
                                         << "SIM00001"
                                         << "KX20" << builtInPath("kx20") << "KX30/KX20";
    // A serial with a model word after a dash overrides the product string. The part after the
    // dash becomes the effective product, and it decides the model even though the product string
    // names another.
    QTest::newRow("serial word, lower case") << "Tamsu KX20"
                                             << "bejadzfx-KX30xyz"
                                             << "KX30" << builtInPath("kx30") << "KX30xyz";
    // The remainder after the dash is kept whole, including the space and the trailing word.
    QTest::newRow("second serial word") << "Tamsu KX20"
                                        << "HiKhNuCrH-Tolmar7 B"
                                        << "Tolmar7" << builtInPath("tolmar7") << "Tolmar7 B";
}

void TestConnection::connectRecognisesTheModel()
{
    QFETCH(QString, product);
    QFETCH(QString, serial);
    QFETCH(QString, label);
    QFETCH(QString, resource);
    QFETCH(QString, effectiveProduct);

    // The rig's bridge reports the given product and serial strings.
    WindowRig rig(product, serial);
    QVERIFY(rig.connect());
    QVERIFY(rig.messages.isEmpty());
    // Connected at the link level, though the tooltip below still says "Not Connected." because no
    // push or pull has been chosen yet.
    QVERIFY(rig.window->isConnected());
    QCOMPARE(rig.window->link().productString(), effectiveProduct);
    QCOMPARE(rig.window->link().modelDefaultPath(), resource);

    // Identified, not yet connected: the label in the indicator's own colour.
    QPushButton *status = rig.window->statusButton();
    QCOMPARE(status->styleSheet(), QLatin1String(ConnectionIndicator::IdentifiedStyle));
    QCOMPARE(status->text(), label);
    QCOMPARE(status->toolTip(), QStringLiteral("Not Connected."));

    // The push-or-pull dialog is still open at this point, waiting for a choice.
    ConnectionDialog *dialog = rig.dialog();
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->parent(), rig.window.get());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Connect to Amplifier..."));
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("pushButton"))->text(),
             QStringLiteral("PUSH Settings into Amplifier"));
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("pullButton"))->text(),
             QStringLiteral("PULL Settings from Amplifier"));

    // The DSP got exactly the four bypass selectors of the shown design, on channel 2.
    QList<QByteArray> expected;
    // Builds the expected DSP frames in a fixed order. Each frame is one leading byte, the
    // selector's own i2c address, then four bytes. The name order must match the order in which
    // the window sends them.
    const ElemGroup *muxes = rig.window->design()->mux2ways();
    for (const char *name : {"SUDBP", "LFUDBP", "LUDBP", "RUDBP"}) {
        const auto *mux = static_cast<const ElemMux2Way *>(muxes->at(muxes->indexOfName(QLatin1String(name))));
        QVERIFY(mux);
        expected << QByteArray::fromHex("68") + char(mux->i2cAddr()) + QByteArray::fromHex("00000002");
    }
    // Keeps only transfers whose first byte is the DSP address, which drops the version query and
    // other bridge traffic.
    QList<QByteArray> dspWrites;
    for (const QByteArray &w : rig.writes()) {
        if (quint8(w.at(0)) == AmplifierBus::DspAddress)
            dspWrites << w;
    }
    // A list comparison, so a missing, extra or reordered selector frame fails the test.
    QCOMPARE(dspWrites, expected);
}

// How each connectToDevice refusal is provoked. It is registered below so it can be a data column.
enum class Refusal { Unplugged, TwoBridges, Standby, SwitchedOff, AlreadyConnected };
Q_DECLARE_METATYPE(Refusal)

void TestConnection::connectRefused_data()
{
    QTest::addColumn<Refusal>("setup");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no bridge") << Refusal::Unplugged << QStringList{Messages::NoBridgeFound};
    // With two bridges attached and none chosen, the attempt ends silently and sends no message.
    QTest::newRow("two bridges, none chosen: nothing shown") << Refusal::TwoBridges << QStringList();
    QTest::newRow("amplifier in standby") << Refusal::Standby << QStringList{Messages::AmplifierOffAtConnect};
    QTest::newRow("amplifier switched off") << Refusal::SwitchedOff << QStringList{Messages::AmplifierOffAtConnect};
    QTest::newRow("already connected") << Refusal::AlreadyConnected << QStringList{Messages::AlreadyConnected};
}

void TestConnection::connectRefused()
{
    QFETCH(Refusal, setup);
    QFETCH(QStringList, expected);

    WindowRig rig;
    // The design pointer is captured so the test can prove a refused attempt never replaces the
    // design object.
    ElemModel *design = rig.window->design();
    switch (setup) {
    case Refusal::Unplugged:
        rig.bridge->unplug();
        break;
    case Refusal::TwoBridges:
        rig.backend->setAttachedCount(2);
        break;
    case Refusal::Standby:
        rig.bridge->amplifier().setPower(SimAmplifier::Power::Standby);
        break;
    case Refusal::SwitchedOff:
        rig.bridge->amplifier().setPower(SimAmplifier::Power::Off);
        break;
    case Refusal::AlreadyConnected:
        // The first connection must fully succeed. The design is then re-read, because the
        // comparison below is against the design that is current once connected.
        QVERIFY(rig.connectAndPush());
        design = rig.window->design();
        break;
    }
    // Clearing here makes writes() and the transcript reflect only the refused attempt.
    rig.clearTraffic();

    rig.window->connectToDevice();
    QCOMPARE(rig.texts(), expected);
    QCOMPARE(rig.window->design(), design);
    QVERIFY(!rig.dialog());
    // A second connect while connected leaves the existing connection up and sends nothing at all.
    if (setup == Refusal::AlreadyConnected) {
        QVERIFY(rig.window->isConnected());
        QVERIFY(rig.writes().isEmpty());
        return;
    }
    verifyNotConnectedLook(rig);
    QVERIFY(rig.window->statusButton()->text().isEmpty());
    verifyActions(rig, false);
    // With two bridges, none was even opened: the simulated bridge saw no traffic.
    if (setup == Refusal::TwoBridges)
        QVERIFY(rig.bridge->transcript().isEmpty());

    if (setup == Refusal::Standby || setup == Refusal::SwitchedOff) {
        // The bridge was closed again: once the amplifier is on, connecting works.
        rig.bridge->amplifier().setPower(SimAmplifier::Power::On);
        QVERIFY(rig.connect());
    }
}

// --- push, pull, the dialog ----------------------------------------------------------------

void TestConnection::pushThroughTheDialog()
{
    WindowRig rig;
    // The default rig starts with the unassigned design, so the identity change after the push is
    // visible.
    QCOMPARE(rig.window->design()->system()->model(), QStringLiteral("Unassigned"));
    QVERIFY(rig.connectAndPush());
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));

    QPushButton *status = rig.window->statusButton();
    QCOMPARE(status->styleSheet(), QLatin1String(ConnectionIndicator::ConnectedStyle));
    // The serial line comes from the bridge. The last line reflects comparing the live design
    // against what was stored.
    QCOMPARE(status->toolTip(),
             QStringLiteral("Connected!\nSerial number: SIM00001\nStored design equals the live design."));
    QCOMPARE(status->text(), QStringLiteral("KX20"));
    verifyActions(rig, true);
    // The dialog is gone once the push finishes, not merely hidden.
    QVERIFY(rig.window->findChildren<ConnectionDialog *>().isEmpty());

    // The design shown is the one saved: the unassigned design took the
    // amplifier model's identity, and the amplifier holds exactly it.
    QCOMPARE(rig.window->design()->system()->model(), QStringLiteral("KX20"));
    const QByteArray stored = storedDesignText(rig.bridge->amplifier());
    QVERIFY(!stored.isEmpty());
    QCOMPARE(written(stored), rig.window->design()->toXmlBytes());
}

// Each row stores something in the simulated EEPROM before connecting. The row then states the
// dialog summary and the number of difference rows expected.
void TestConnection::dialogShowsWhatTheAmplifierHolds_data()
{
    QTest::addColumn<QString>("stored"); // "erased", "garbage", or a built-in design
    QTest::addColumn<double>("level");   // SVOL's level in the stored design
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("rows");

    const QString amplifier = QStringLiteral("The amplifier: KX20, firmware version 'C', serial number SIM00001.\n");
    // An erased part gives a summary with no design details and an empty, hidden table.
    QTest::newRow("a new part") << "erased" << 0.0 << amplifier + "Its memory is erased: it holds no stored design."
                                << 0;
    QTest::newRow("unreadable") << "garbage" << 0.0 << amplifier + "Its stored design cannot be read." << 0;
    QTest::newRow("what a push of the open design stores")
        << "kx20" << 0.0 << amplifier + "It holds a KX20 design, settings version 1.30, equal to the open design." << 0;
    // One saved level shifted by -6.5 gives exactly one difference row.
    QTest::newRow("one setting apart") << "kx20" << -6.5
                                       << amplifier
            + "It holds a KX20 design, settings version 1.30, which differs from the open design in 1 setting:"
                                       << 1;
    // Moving every filter frequency by 1 gives more differences than the table shows. The summary
    // is then matched by pattern, and the table is capped at twenty rows.
    QTest::newRow("every stage changed: the first twenty of many") << "kx20-stages" << 0.0 << QString() << 20;
}

// Before the choice, the dialog says what the amplifier holds against the
// open design; the choice itself is as it always was.
void TestConnection::dialogShowsWhatTheAmplifierHolds()
{
    QFETCH(QString, stored);
    QFETCH(double, level);
    QFETCH(QString, summary);
    QFETCH(int, rows);
    WindowRig rig;
    if (stored == QLatin1String("garbage")) {
        // This image holds text that is not a design, so reading what the amplifier holds reports
        // it as unreadable.
        rig.bridge->amplifier().setEeprom(DeviceImage::StoredDesignAddress, DeviceImage::storedDesign("no design"));
    } else if (stored != QLatin1String("erased")) {
        std::unique_ptr<ElemModel> design = DesignLoader::loadDesign(builtInPath("kx20")).model;
        // Shifts SVOL's saved level by the row's offset. With offset 0 the stored design matches
        // the built-in one.
        volume(design.get(), "SVOL")->setLevel(SavedSlot, volume(design.get(), "SVOL")->level() + level);
        if (stored == QLatin1String("kx20-stages")) {
            const ElemGroup *banks = design->filterbanks();
            for (int b = 0; b < banks->count(); ++b) {
                auto *bank = static_cast<ElemFilterBank *>(banks->at(b));
                // Every filter in every bank gets its saved frequency raised by 1, so the number
                // of differences grows with the design's filter count.
                for (int f = 0; f < bank->filterCount(); ++f)
                    bank->filterAt(f)->setFreq(SavedSlot, bank->filterAt(f)->freq() + 1.0);
            }
        }
        rig.bridge->amplifier().setEeprom(DeviceImage::StoredDesignAddress,
                                          DeviceImage::storedDesign(design->toXmlBytes()));
    }
    // The open design is captured before connecting, to prove that reading the amplifier leaves it
    // untouched.
    const QByteArray open = rig.window->design()->toXmlBytes();

    QVERIFY(rig.connect());
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    ConnectionDialog *dialog = rig.dialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Connect to Amplifier..."));
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("heldLabel"));
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("differencesTable"));
    QVERIFY(label && table);
    // An empty summary marks the many-differences row. For that row only the ending of the label
    // is checked, because the count depends on the design.
    if (!summary.isEmpty())
        QCOMPARE(label->text(), summary);
    else
        QVERIFY2(QRegularExpression(QStringLiteral("in \\d+ settings; the first 20:$")).match(label->text()).hasMatch(),
                 qPrintable(label->text()));
    QCOMPARE(table->rowCount(), rows);
    // The table is visible to the dialog only when there is something to list.
    QCOMPARE(table->isVisibleTo(dialog), rows > 0);
    // Columns are element, property, stored value, open value. If the open SVOL level is L, row 0
    // reads SVOL, level, L - 6.5, L.
    if (level != 0.0) {
        const double shown = volume(rig.window->design(), "SVOL")->level();
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("SVOL"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("level"));
        QCOMPARE(table->item(0, 2)->text().toDouble(), shown + level);
        QCOMPARE(table->item(0, 3)->text().toDouble(), shown);
    }
    // Reading sent nothing to the DSP beyond the bypass selectors, and the
    // open design is as it was.
    QCOMPARE(rig.bridge->amplifier().dspFrames().size(), 4);
    QCOMPARE(rig.window->design()->toXmlBytes(), open);
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")));
    QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("pullButton")));
}

// A bus that fails while what the amplifier holds is read ends the
// connection with a message, before any choice is offered.
void TestConnection::failedReadOfWhatTheAmplifierHolds()
{
    // The retry at the end succeeds, so the injected fault does not persist past the transfer it
    // strikes.
    WindowRig rig;
    // Connect: 2 transfers of the version query, 4 bypass frames; then the read's address frame.
    rig.bridge->injectFault(Fault::NoAcknowledge, 7, 1);
    const QByteArray open = rig.window->design()->toXmlBytes();
    rig.window->connectToDevice();
    // Exactly one message, and it is the held-design read failure rather than a generic connection
    // message.
    QCOMPARE(rig.texts(), QStringList{QLatin1String(Messages::HeldDesignReadFailed)});
    QVERIFY(!rig.dialog());
    QVERIFY(!rig.window->isConnected());
    verifyActions(rig, false);
    // A failed read leaves the open design byte-for-byte as before.
    QCOMPARE(rig.window->design()->toXmlBytes(), open);
    // The next attempt gets to the choice.
    rig.messages.clear();
    QVERIFY(rig.connect());
    QVERIFY(rig.messages.isEmpty());
}

// While connected the indicator's tooltip names the unit and says whether
// the live design is the stored one: after a push yes, after an edit no,
// after saving again yes.
void TestConnection::tooltipSaysWhetherTheLiveDesignIsStored()
{
    // A distinct serial proves the tooltip's serial line is taken from the device, not from the
    // default rig.
    WindowRig rig(QStringLiteral("Tamsu KX20 Subwoofer"), QStringLiteral("SN-77"));
    QVERIFY(rig.connectAndPush());
    QPushButton *status = rig.window->statusButton();
    const QString equal = QStringLiteral("Connected!\nSerial number: SN-77\nStored design equals the live design.");
    const QString notStored = QStringLiteral("Connected!\nSerial number: SN-77\nLive design not stored.");
    QCOMPARE(status->toolTip(), equal);

    // This spin box edits SVOL's level, the same setting pullThroughTheDialog checks through it.
    auto *level = rig.control<QDoubleSpinBox>("subLevelDB");
    QVERIFY(level);
    const double was = level->value();
    level->setValue(was - 3.0);
    QCOMPARE(status->toolTip(), notStored);
    // Back to the stored value: the live design is the stored one again.
    level->setValue(was);
    QCOMPARE(status->toolTip(), equal);
    level->setValue(was - 3.0);
    QCOMPARE(status->toolTip(), notStored);

    // An explicit save makes the live design the stored one again, without any dialog.
    rig.control<QAction>("saveToDeviceAction")->trigger();
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QCOMPARE(status->toolTip(), equal);

    rig.control<QAction>("disconnectAction")->trigger();
    QCOMPARE(status->toolTip(), QStringLiteral("Not Connected."));
}

void TestConnection::pullThroughTheDialog()
{
    WindowRig rig;
    // A stored design that differs from the default in one visible setting, so the pull's effect
    // can be seen in the window's controls.
    std::unique_ptr<ElemModel> kx20 = DesignLoader::loadDesign(builtInPath("kx20")).model;
    volume(kx20.get(), "SVOL")->setLevel(SavedSlot, -2.0);
    rig.bridge->amplifier().setEeprom(DeviceImage::StoredDesignAddress, DeviceImage::storedDesign(kx20->toXmlBytes()));

    QVERIFY(rig.connectAndPull());
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    QCOMPARE(rig.window->statusButton()->styleSheet(), QLatin1String(ConnectionIndicator::ConnectedStyle));
    verifyActions(rig, true);
    // After the pull the window's design serialises exactly like the stored one.
    QCOMPARE(rig.window->design()->toXmlBytes(), kx20->toXmlBytes());
    QCOMPARE(rig.control<QDoubleSpinBox>("subLevelDB")->value(), -2.0);
}

void TestConnection::pullOfAnEmptyAmplifierFails()
{
    // A new part: the EEPROM is erased, so there is no stored design.
    WindowRig rig;
    ElemModel *design = rig.window->design();
    const QByteArray before = design->toXmlBytes();
    // The pull fails, so connectAndPull reports false and the connection is dropped.
    QVERIFY(!rig.connectAndPull());
    QCOMPARE(rig.texts(), QStringList{Messages::LoadingFromDeviceFailed});
    // The second line says why and what to do.
    QCOMPARE(rig.window->messageBox()->informativeText(), QString::fromLatin1(Messages::NothingStoredDetail));
    verifyNotConnectedLook(rig);
    verifyActions(rig, false);
    // Neither a new design object nor changed content results from the failed pull.
    QCOMPARE(rig.window->design(), design);
    QCOMPARE(design->toXmlBytes(), before);
}

void TestConnection::busyCursorOnlyWhileTheAmplifierWorks()
{
    // Connect, push, save and pull: every report goes out under the busy
    // cursor. A failed pull's message is shown with the normal cursor.
    WindowRig rig;
    // Installing the watch routes every later bridge open through CursorWatch, so reports from
    // here on are counted.
    auto watch = std::make_shared<CursorWatch>(rig.bridge);
    HidBackend::install(watch);
    QList<bool> busyAtMessage;
    // Replaces the rig's message sink. It records whether any override cursor was up at each
    // message, and it still appends to rig.messages so texts() keeps working. Every message is
    // stored as Information, whatever its kind.
    rig.window->setMessageSink([&](Kind, const QString &, const QString &text) {
        // Any override cursor counts here, not just the wait cursor. This makes "no busy cursor at
        // a message" a strict check.
        busyAtMessage << (QApplication::overrideCursor() != nullptr);
        rig.messages.append({Kind::Information, QString(), text});
    });

    // A new amplifier holds no stored design: the pull fails with a message.
    QVERIFY(!rig.connectAndPull());
    QVERIFY(!rig.messages.isEmpty());
    QCOMPARE(busyAtMessage.size(), rig.messages.size());
    // Messages are shown only after the busy cursor has been removed.
    QVERIFY(!busyAtMessage.contains(true));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    rig.messages.clear();

    QVERIFY(rig.connectAndPush());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    rig.control<QAction>("saveToDeviceAction")->trigger();
    QVERIFY(QApplication::overrideCursor() == nullptr);
    rig.window->loadConfigurationFromDevice();
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));
    // busy > 0 proves reports really went through the watch. idle == 0 proves none went out
    // without the wait cursor, including those of the failed pull.
    QVERIFY(watch->counts->busy > 0);
    QCOMPARE(watch->counts->idle, 0);
}

void TestConnection::savesAreConfirmedWithoutAClick()
{
    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    QVERIFY(rig.messages.isEmpty());
    // The confirmation note is a plain label, not a message box, so it needs no click and adds
    // nothing to rig.messages.
    auto *note = rig.window->findChild<QLabel *>(QStringLiteral("confirmationNote"));
    QVERIFY(note);
    QVERIFY(note->isVisibleTo(rig.window.get()));
    QCOMPARE(note->text(), QStringLiteral("Saved to the amplifier"));
    // It goes by itself.
    auto *timer = note->findChild<QTimer *>();
    // A running single-shot timer owned by the note is what makes it go away by itself.
    QVERIFY(timer && timer->isActive() && timer->isSingleShot());
    QCOMPARE(timer->interval(), ConnectionIndicator::ConfirmationMs);
    // The confirmation must stay long enough to read but not linger: between two and five seconds.
    QVERIFY(ConnectionIndicator::ConfirmationMs >= 2000 && ConnectionIndicator::ConfirmationMs <= 5000);

    // A save that fails keeps its message box and confirms nothing.
    note->hide();
    // With a no-acknowledge fault injected, the next save fails and must report through
    // rig.messages.
    rig.bridge->injectFault(Fault::NoAcknowledge);
    rig.control<QAction>("saveToDeviceAction")->trigger();
    QVERIFY(!rig.messages.isEmpty());
    QVERIFY(!note->isVisibleTo(rig.window.get()));
}

void TestConnection::progressDialogNamesTheSteps_data()
{
    // push and the save action share the title and all six steps, while pull and the load action
    // share the two load steps.
    QTest::addColumn<QString>("operation"); // "push", "pull", "save" (the action), "load" (the action)
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");

    const QStringList save{"Reading what the amplifier holds...",
                           "Writing the parameter block...",
                           "Writing the master block...",
                           "Writing the stored design...",
                           "Reading back...",
                           "Writing the design to the DSP..."};
    const QStringList load{"Reading the stored design...", "Writing the design to the DSP..."};
    QTest::newRow("push") << "push"
                          << "Saving to Amplifier" << save;
    QTest::newRow("save to amplifier") << "save"
                                       << "Saving to Amplifier" << save;
    QTest::newRow("pull") << "pull"
                          << "Loading from Amplifier" << load;
    QTest::newRow("load from amplifier") << "load"
                                         << "Loading from Amplifier" << load;
}

// While a save or a load runs, a progress dialog names each step in turn; it
// has no cancel button, and neither Escape, reject() nor closing it ends it
// before the operation does. Supervision does not run in between.
void TestConnection::progressDialogNamesTheSteps()
{
    QFETCH(QString, operation);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);

    WindowRig rig;
    // Loads need a stored design to read. Saves and loads through the actions need an established
    // connection first. For push and pull the connection happens inside the watched call.
    if (operation == QLatin1String("pull") || operation == QLatin1String("load")) {
        std::unique_ptr<ElemModel> kx20 = DesignLoader::loadDesign(builtInPath("kx20")).model;
        rig.bridge->amplifier().setEeprom(DeviceImage::StoredDesignAddress,
                                          DeviceImage::storedDesign(kx20->toXmlBytes()));
    }
    if (operation == QLatin1String("save") || operation == QLatin1String("load"))
        QVERIFY(rig.connectAndPush());

    // Here CursorWatch serves only for its deviceCounts counter, to detect supervision looking for
    // bridges.
    auto bridges = std::make_shared<CursorWatch>(rig.bridge);
    HidBackend::install(bridges);
    // Looks at the dialog whenever the operation lets the event loop turn.
    QStringList seen;
    QStringList titles;
    int refusals = 0;
    int supervisedBetween = 0;
    bool cancelButton = false;
    QTimer watch;
    // A zero-interval timer fires each time the event loop turns. That happens only at the points
    // where the operation lets events through, typically between its steps.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = rig.window->findChild<StepProgressDialog *>(QStringLiteral("amplifierProgress"));
        // Ticks with no visible, labelled progress dialog are ignored, for example before the
        // first step or after the dialog has gone.
        if (!dialog || !dialog->isVisible() || dialog->labelText().isEmpty())
            return;
        // A label is recorded only when it changes, so a step seen on several ticks appears once
        // in seen.
        if (seen.isEmpty() || seen.last() != dialog->labelText())
            seen << dialog->labelText();
        if (!titles.contains(dialog->windowTitle()))
            titles << dialog->windowTitle();
        // The dialog is expected to have no buttons at all, so any push button found counts as a
        // cancel button.
        cancelButton = cancelButton || !dialog->findChildren<QPushButton *>().isEmpty();
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->reject();
        dialog->close();
        // Each tick tries Escape, reject() and close() in turn. A dialog still visible after all
        // three counts as one refusal.
        if (dialog->isVisible())
            ++refusals;
        // A supervision run due now waits: it does not even look for the
        // bridge between the steps.
        const int looked = bridges->counts->deviceCounts;
        // Asks for a supervision run right away. Only a change in the bridge count shows that it
        // actually ran.
        rig.window->superviseConnection();
        if (bridges->counts->deviceCounts != looked)
            ++supervisedBetween;
    });
    watch.start();
    bool ok = false;
    if (operation == QLatin1String("push")) {
        ok = rig.connectAndPush();
    } else if (operation == QLatin1String("pull")) {
        ok = rig.connectAndPull();
    } else {
        rig.control<QAction>(operation == QLatin1String("save") ? "saveToDeviceAction" : "loadFromDeviceAction")
            ->trigger();
        // For the actions, success means the connection is still up afterwards, since trigger()
        // returns nothing.
        ok = rig.window->isConnected();
    }
    watch.stop();
    QVERIFY(ok);
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.texts().join('\n')));

    QCOMPARE(seen, labels);
    QCOMPARE(titles, QStringList{title});
    QVERIFY(!cancelButton);
    // One refusal per step means the loop turned exactly once while each step was shown. An extra
    // tick during a step would make this count exceed the number of steps.
    QCOMPARE(refusals, int(labels.size()));
    QCOMPARE(supervisedBetween, 0);
    // Over: the dialog has gone, and so has the busy cursor.
    QVERIFY(rig.window->findChildren<StepProgressDialog *>().isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestConnection::closingTheDialog_data()
{
    QTest::addColumn<bool>("closeButton");
    QTest::newRow("window close button") << true;
    QTest::newRow("Escape") << false;
}

// Ending the push-or-pull dialog without a choice must abandon the attempt with no side effects.
void TestConnection::closingTheDialog()
{
    QFETCH(bool, closeButton);
    WindowRig rig;
    const QByteArray before = rig.window->design()->toXmlBytes();
    QVERIFY(rig.connect());
    rig.clearTraffic();

    ConnectionDialog *dialog = rig.dialog();
    if (closeButton)
        dialog->close();
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
    // Flushes objects scheduled with deleteLater, so a dialog deleted that way no longer shows up
    // in findChildren.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Either way the attempt ends cleanly: nothing written, the bridge
    // closed, the disconnected states; and connecting works again.
    QVERIFY(rig.window->findChildren<ConnectionDialog *>().isEmpty());
    QVERIFY(rig.messages.isEmpty());
    // Nothing was written after the dialog appeared, because traffic was cleared just before.
    QVERIFY(rig.writes().isEmpty());
    QCOMPARE(rig.window->design()->toXmlBytes(), before);
    QVERIFY(!rig.window->isConnected());
    verifyNotConnectedLook(rig);
    QVERIFY(rig.window->statusButton()->text().isEmpty());
    verifyActions(rig, false);

    // A later attempt connects and pushes normally, so the abandoned one left no stale state
    // behind.
    QVERIFY(rig.connectAndPush());
    QVERIFY(rig.window->isConnected());
    QVERIFY(rig.messages.isEmpty());
    verifyActions(rig, true);
}

void TestConnection::disconnectAndFirmwareVersion()
{
    WindowRig rig;
    // The simulated controller reports 'D' as its firmware version.
    rig.bridge->amplifier().setModernController('D');
    QVERIFY(rig.connectAndPush());
    rig.window->showFirmwareVersion();
    // The message text includes its trailing spaces and is compared exactly.
    QCOMPARE(rig.texts(), QStringList{QStringLiteral("Firmware Version 'D'           ")});

    rig.control<QAction>("disconnectAction")->trigger();
    verifyNotConnectedLook(rig);
    QVERIFY(rig.window->statusButton()->text().isEmpty());
    verifyActions(rig, false);

    // Edits are no longer sent.
    rig.clearTraffic();
    // The spin box edit still updates the design, but nothing reaches the bridge once
    // disconnected.
    const int edited = volume(rig.window->design(), "SVOL")->levelWholeDb() + 2;
    rig.control<QDoubleSpinBox>("subLevelDB")->setValue(edited);
    QCOMPARE(volume(rig.window->design(), "SVOL")->levelWholeDb(), edited);
    QVERIFY(rig.bridge->transcript().isEmpty());
    QVERIFY(rig.messages.isEmpty());
}

// --- supervision and loss -------------------------------------------------------------------

enum class Trouble { None, CableOut, SwitchedOff, Standby };
Q_DECLARE_METATYPE(Trouble)

void TestConnection::supervision_data()
{
    // Each row names the trouble to stage and the supervision messages expected. Switched off and
    // standby share one message.
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("healthy") << Trouble::None << QStringList();
    QTest::newRow("cable pulled") << Trouble::CableOut << QStringList{Messages::SupervisionBridgeGone};
    QTest::newRow("amplifier switched off") << Trouble::SwitchedOff << QStringList{Messages::SupervisionAmplifierOff};
    QTest::newRow("amplifier in standby") << Trouble::Standby << QStringList{Messages::SupervisionAmplifierOff};
}

void TestConnection::supervision()
{
    QFETCH(Trouble, trouble);
    QFETCH(QStringList, expected);

    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    // The pointer and serialised content are captured so loss can be shown to leave the design as
    // it was.
    const ElemModel *design = rig.window->design();
    const QByteArray before = design->toXmlBytes();
    rig.clearTraffic();
    switch (trouble) {
    case Trouble::None:
        break;
    case Trouble::CableOut:
        rig.bridge->unplug();
        break;
    case Trouble::SwitchedOff:
        rig.bridge->amplifier().setPower(SimAmplifier::Power::Off);
        break;
    case Trouble::Standby:
        rig.bridge->amplifier().setPower(SimAmplifier::Power::Standby);
        break;
    }

    rig.window->superviseConnection();
    QCOMPARE(rig.texts(), expected);
    // Every supervision message, if any, is shown with the Information kind, never as a
    // connection-lost error.
    for (const ShownMessage &m : qAsConst(rig.messages))
        QCOMPARE(m.kind, Kind::Information);
    QCOMPARE(rig.window->design(), design);
    QCOMPARE(design->toXmlBytes(), before);
    if (trouble == Trouble::None) {
        QVERIFY(rig.window->isConnected());
        QCOMPARE(rig.window->statusButton()->styleSheet(), QLatin1String(ConnectionIndicator::ConnectedStyle));
    } else {
        verifyNotConnectedLook(rig);
        QVERIFY(rig.window->statusButton()->text().isEmpty());
        verifyActions(rig, false);
    }
    // The chain goes on either way.
    auto *timer = rig.window->findChild<QTimer *>(QStringLiteral("supervisionTimer"));
    // After each run the next one is scheduled on a single-shot timer at 2000 ms, whether or not
    // the connection survived.
    QVERIFY(timer && timer->isActive() && timer->isSingleShot());
    QCOMPARE(timer->interval(), 2000);
}

void TestConnection::supervisionWhileNotConnected()
{
    WindowRig rig;
    auto *timer = rig.window->findChild<QTimer *>(QStringLiteral("supervisionTimer"));
    QVERIFY(timer && timer->isActive());
    // Before any run the timer waits 5000 ms. After the first run it switches to the 2000 ms
    // chain.
    QCOMPARE(timer->interval(), 5000);
    rig.window->superviseConnection();
    // While not connected, supervision touches no bridge and shows nothing.
    QVERIFY(rig.bridge->transcript().isEmpty());
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(timer->interval(), 2000);
}

void TestConnection::liveEditAfterTheCableIsPulled()
{
    WindowRig rig;
    QVERIFY(rig.connectAndPush());
    rig.clearTraffic();
    rig.bridge->unplug();

    auto *level = rig.control<QDoubleSpinBox>("subLevelDB");
    const int edited = volume(rig.window->design(), "SVOL")->levelWholeDb() - 3;
    // The first edit after the cable is pulled tries to send, fails, and ends the connection with
    // a single connection-lost error.
    level->setValue(edited);
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages.at(0).kind, Kind::ConnectionLost);
    QCOMPARE(rig.messages.at(0).title, QStringLiteral("ERROR!"));
    QCOMPARE(rig.messages.at(0).text, QStringLiteral("Connection lost! Please check cables and try again."));
    verifyNotConnectedLook(rig);
    QVERIFY(rig.window->statusButton()->text().isEmpty());
    verifyActions(rig, false);
    // The design keeps the edit.
    QCOMPARE(volume(rig.window->design(), "SVOL")->levelWholeDb(), edited);

    // Later edits neither send nor warn.
    rig.clearTraffic();
    // Once disconnected, an edit only changes the design. There is no traffic and no further
    // warning.
    level->setValue(edited - 1);
    QCOMPARE(volume(rig.window->design(), "SVOL")->levelWholeDb(), edited - 1);
    QVERIFY(rig.messages.isEmpty());
    QVERIFY(rig.bridge->transcript().isEmpty());
}

void TestConnection::lossInTheMiddleOfASave_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("cable pulled") << Fault::Unplug;
    QTest::newRow("amplifier switched off") << Fault::PowerOff;
}

void TestConnection::lossInTheMiddleOfASave()
{
    QFETCH(Fault, fault);
    WindowRig rig;
    QVERIFY(rig.connectAndPush());

    // How many transfers a save takes here, to strike in its middle.
    rig.clearTraffic();
    rig.control<QAction>("saveToDeviceAction")->trigger();
    QVERIFY(rig.messages.isEmpty());
    // The save is run once to count its transfers, so the fault can be placed at the midpoint.
    // More than twenty keeps that midpoint well inside the save.
    const int saveTransfers = rig.bridge->transcript().size();
    QVERIFY(saveTransfers > 20);

    // An edit not yet saved: the failed save must not make it the saved value.
    ElemModel *design = rig.window->design();
    const int savedLevel = volume(design, "SVOL")->levelWholeDb();
    // A level 5 dB below the saved one, not yet saved. The revert at the end shows whether the
    // failed save committed it.
    rig.control<QDoubleSpinBox>("subLevelDB")->setValue(savedLevel - 5);
    const QByteArray before = design->toXmlBytes();
    rig.clearTraffic();
    // For example, with 40 save transfers the fault strikes the twentieth.
    rig.bridge->injectFault(fault, saveTransfers / 2);

    rig.control<QAction>("saveToDeviceAction")->trigger();
    // Which block is being written at the midpoint depends on the save's layout, so any of the
    // three write failures is accepted.
    const QStringList writeMessages{Messages::WriteParamBlockFailed, Messages::WriteMasterBlockFailed,
                                    Messages::WriteCompressedXmlFailed};
    QVERIFY(!rig.messages.isEmpty());
    for (const QString &text : rig.texts())
        QVERIFY2(writeMessages.contains(text), qPrintable(text));
    // The last write always fails once the amplifier is gone.
    QCOMPARE(rig.texts().last(), QString(Messages::WriteCompressedXmlFailed));
    verifyNotConnectedLook(rig);
    verifyActions(rig, false);
    QCOMPARE(rig.window->design(), design);
    // The failed save leaves the window's design, including the unsaved edit, unchanged.
    QCOMPARE(design->toXmlBytes(), before);

    // Nothing was committed: reverting brings back what was last really saved.
    rig.messages.clear();
    // Reverting restores the level from before the edit, which proves the interrupted save was not
    // recorded as the last save.
    rig.window->revertToLastSaved();
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(volume(rig.window->design(), "SVOL")->levelWholeDb(), savedLevel);
}

enum class Load { NewDesign, Revert, Pull };
Q_DECLARE_METATYPE(Load)

void TestConnection::noAcknowledgeDuringTheWholeDesignWrite_data()
{
    QTest::addColumn<Load>("load");
    QTest::newRow("create new design while connected") << Load::NewDesign;
    QTest::newRow("revert while connected") << Load::Revert;
    QTest::newRow("pull through the dialog") << Load::Pull;
}

void TestConnection::noAcknowledgeDuringTheWholeDesignWrite()
{
    QFETCH(Load, load);
    WindowRig rig;
    // Transfers before the whole-design write starts.
    int before = 0;
    if (load == Load::Pull) {
        std::unique_ptr<ElemModel> kx20 = DesignLoader::loadDesign(builtInPath("kx20")).model;
        const QByteArray image = DeviceImage::storedDesign(kx20->toXmlBytes());
        rig.bridge->amplifier().setEeprom(DeviceImage::StoredDesignAddress, image);
        QVERIFY(rig.connect());
        // The address frame, the length word, then 32-byte reads.
        before = 2 + (image.size() - 4 + 31) / 32;
    } else {
        QVERIFY(rig.connectAndPush());
    }
    rig.clearTraffic();
    // The DSP stops acknowledging in the middle of the write: a few frames in.
    const int failing = before + 6;
    rig.bridge->injectFault(Fault::NoAcknowledge, failing);

    switch (load) {
    case Load::NewDesign:
        rig.window->newDesign();
        break;
    case Load::Revert:
        rig.window->revertToLastSaved();
        break;
    case Load::Pull:
        // The pull is chosen on the dialog that rig.connect() left open.
        rig.dialog()->findChild<QPushButton *>(QStringLiteral("pullButton"))->click();
        break;
    }

    // Exactly one message, of the connection-lost kind, however many frames remained.
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages.at(0).kind, Kind::ConnectionLost);
    QCOMPARE(rig.messages.at(0).text, QString(Messages::ConnectionLost));
    // Nothing was sent after the frame that failed.
    QCOMPARE(rig.bridge->transcript().size(), failing);
    QVERIFY(!rig.bridge->transcript().last().completed);
    // The connection is over, and is not shown as established.
    verifyNotConnectedLook(rig);
    verifyActions(rig, false);
    // The load itself completed.
    QCOMPARE(rig.window->design()->system()->model(), QStringLiteral("KX20"));
    QCOMPARE(rig.window->appModel()->root(), rig.window->design());
}

// QTEST_MAIN creates the application object the window and widgets need, then runs each private
// slot in turn.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
