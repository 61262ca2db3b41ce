// The simulated amplifier's own behaviour that the link tests rely on (EEPROM
// page wrap and write cycle), its state file, and the start-up switch between
// the real and the simulated bridge.
#include "AmplifierBus.h"
#include "HidBackend.h"
#include "SimAmplifier.h"
#include "SimBridge.h"
#include "SimEnvironment.h"
#include "SimHidBackend.h"
#include "SmbusTransport.h"
#include "TestBytes.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

#include <memory>

namespace {

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a parameter block and an EEPROM block through a full link on the bridge, then closes it.
void writeThroughLink(const std::shared_ptr<SimBridge> &bridge, const QByteArray &eeprom, const QByteArray &block)
{
    SimHidBackend::install(bridge);
    SmbusTransport transport;
    QVERIFY(transport.open());
    QVERIFY(transport.writeEepromBlock(eeprom, 0xA000));
    QVERIFY(transport.writeControllerBlock(block, 0x1040));
}

} // namespace

class TestSimAmplifier : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void eepromPageWriteWraps();
    void eepromWriteCycleRefusesOnlyEeprom();
    void systemCommands();
    void stateFileRoundTrip();
    void unreadableStateFileIsLeftAlone_data();
    void unreadableStateFileIsLeftAlone();
    void stateFileThatIsNoFileIsRefusedAtOnce();
    void secondRunWaitsForTheFirst();
    void environmentSelectsSimulation();
    void environmentWithSeveralUnits();
    void environmentListsThatDoNotFit_data();
    void environmentListsThatDoNotFit();
    void environmentPace_data();
    void environmentPace();
};

void TestSimAmplifier::cleanup()
{
    qunsetenv("TAMSU_SIMULATE");
    qunsetenv("TAMSU_SIMULATE_SERIAL");
    qunsetenv("TAMSU_SIMULATE_STATE");
    qunsetenv("TAMSU_SIMULATE_PACE");
    installBridgeBackendFromEnvironment();
    HidBackend::install(nullptr);
}

void TestSimAmplifier::eepromPageWriteWraps()
{
    // A write running past a 128-byte page end continues at the page's start,
    // as the real part does; the link must never rely on anything else.
    SimAmplifier amp;
    QVERIFY(amp.addressAttempt(AmplifierBus::EepromAddress));
    QVERIFY(amp.write(AmplifierBus::EepromAddress, bytes({0x80, 0x7E, 1, 2, 3, 4})));
    QCOMPARE(amp.eeprom(0x807E, 2), bytes({1, 2}));
    QCOMPARE(amp.eeprom(0x8000, 2), bytes({3, 4}));
    QCOMPARE(amp.eeprom(0x8080, 2), bytes({0xFF, 0xFF}));
}

void TestSimAmplifier::eepromWriteCycleRefusesOnlyEeprom()
{
    SimAmplifier amp;
    amp.setWriteCycleAttempts(5);
    QVERIFY(amp.write(AmplifierBus::EepromAddress, bytes({0x00, 0x10, 0xAB})));
    QVERIFY(amp.writeCycleActive());
    // Other targets answer during the cycle, and their traffic takes bus time too.
    QVERIFY(amp.addressAttempt(AmplifierBus::DspAddress));
    for (int i = 0; i < 4; ++i)
        QVERIFY(!amp.addressAttempt(AmplifierBus::EepromAddress));
    QVERIFY(amp.addressAttempt(AmplifierBus::EepromAddress));
    // Setting the address alone starts no cycle.
    QVERIFY(amp.write(AmplifierBus::EepromAddress, bytes({0x00, 0x10})));
    QVERIFY(!amp.writeCycleActive());
    QCOMPARE(amp.read(AmplifierBus::EepromAddress, 2), bytes({0xAB, 0xFF}));
}

void TestSimAmplifier::systemCommands()
{
    SimAmplifier amp;
    QVERIFY(amp.write(AmplifierBus::ControllerAddress, bytes({0x19, 0x01})));
    QVERIFY(amp.write(AmplifierBus::ControllerAddress, bytes({0x1A, 0x07, 0x08})));
    QCOMPARE(amp.obeyVolumePot(), 1);
    QCOMPARE(amp.autoTimeoutSeconds(), 1800);
    // Unknown commands and wrong lengths are refused.
    QVERIFY(!amp.write(AmplifierBus::ControllerAddress, bytes({0x42})));
    QVERIFY(!amp.write(AmplifierBus::ControllerAddress, bytes({0x1A, 0x07})));
}

void TestSimAmplifier::stateFileRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("amp.state"));
    const QByteArray design = pattern(200, 3);
    const QByteArray block = pattern(64, 9);

    {
        auto bridge = std::make_shared<SimBridge>();
        QString error;
        QVERIFY2(bridge->amplifier().useStateFile(path, &error), qPrintable(error));
        // A missing file is a new part.
        QCOMPARE(bridge->amplifier().eeprom(0xA000, 4), QByteArray(4, char(0xFF)));
        writeThroughLink(bridge, design, block);
        // Closing the link saved the state.
        QVERIFY(QFile::exists(path));
        HidBackend::install(nullptr);
    }

    auto bridge = std::make_shared<SimBridge>();
    QString error;
    QVERIFY2(bridge->amplifier().useStateFile(path, &error), qPrintable(error));
    SimHidBackend::install(bridge);
    SmbusTransport transport;
    QVERIFY(transport.open());
    QByteArray back;
    QVERIFY(transport.readEeprom(0xA000, design.size(), &back));
    QCOMPARE(back, design);
    QCOMPARE(bridge->amplifier().controllerMemory(0x1040, 64), block);
    // Untouched memory is still erased.
    QCOMPARE(bridge->amplifier().eeprom(0x8000, 4), QByteArray(4, char(0xFF)));
}

void TestSimAmplifier::unreadableStateFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("text") << QByteArray("not a state file\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("right header, memory cut short")
        << bytes({0x54, 0x51, 0x53, 0x41, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF});
}

void TestSimAmplifier::unreadableStateFileIsLeftAlone()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("amp.state"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    {
        auto bridge = std::make_shared<SimBridge>();
        QString error;
        QVERIFY(!bridge->amplifier().useStateFile(path, &error));
        QVERIFY(error.contains(path));
        // The simulation still runs, on a new part ...
        QCOMPARE(bridge->amplifier().eeprom(0xA000, 4), QByteArray(4, char(0xFF)));
        writeThroughLink(bridge, pattern(40, 1), pattern(64, 2));
        HidBackend::install(nullptr);
    }
    // ... and never overwrites the file it could not read.
    QCOMPARE(fileContents(path), contents);
}

// A FIFO (or a folder) named as the state file is refused, never waited on.
void TestSimAmplifier::stateFileThatIsNoFileIsRefusedAtOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("amp.state"));
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    for (const QString &path : {fifo, dir.path()}) {
        SimAmplifier amplifier;
        QString error;
        QVERIFY(!amplifier.useStateFile(path, &error));
        QVERIFY2(error.contains(QLatin1String("not a regular file")), qPrintable(error));
    }
}

// Two runs on one state file never share it: the second waits until the
// first has saved and let go, then reads what the first wrote.
void TestSimAmplifier::secondRunWaitsForTheFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("amp.state"));
    auto first = std::make_unique<SimAmplifier>();
    QString error;
    QVERIFY2(first->useStateFile(path, &error), qPrintable(error));
    first->setEeprom(0xA000, QByteArray("first run"));

    // The first run ends a little later, saving on its way out.
    std::thread ending([&first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first.reset();
    });
    SimAmplifier second;
    const bool used = second.useStateFile(path, &error);
    ending.join();
    QVERIFY2(used, qPrintable(error));
    QCOMPARE(second.eeprom(0xA000, 9), QByteArray("first run"));
}

void TestSimAmplifier::environmentSelectsSimulation()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("env.state"));

    qputenv("TAMSU_SIMULATE", "Tolmar7 Subwoofer");
    qputenv("TAMSU_SIMULATE_SERIAL", "bejadzfx-KX30xyz");
    qputenv("TAMSU_SIMULATE_STATE", path.toLocal8Bit());
    QString error;
    QVERIFY2(installBridgeBackendFromEnvironment(&error), qPrintable(error));
    QVERIFY(installedSimBridge());
    {
        QCOMPARE(SmbusTransport::attachedBridgeCount(), 1);
        SmbusTransport transport;
        QVERIFY(transport.open());
        QString product;
        QString serial;
        QVERIFY(transport.productString(&product));
        QVERIFY(transport.serialString(&serial));
        QCOMPARE(product, QStringLiteral("Tolmar7 Subwoofer"));
        QCOMPARE(serial, QStringLiteral("bejadzfx-KX30xyz"));
        QVERIFY(transport.writeEepromBlock(bytes({1, 2, 3, 4}), 0xA000));
    }

    // The next run finds what the last one stored.
    QVERIFY(installBridgeBackendFromEnvironment(&error));
    {
        SmbusTransport transport;
        QVERIFY(transport.open());
        QByteArray back;
        QVERIFY(transport.readEeprom(0xA000, 4, &back));
        QCOMPARE(back, bytes({1, 2, 3, 4}));
    }

    // Without the switch the real bridge is back; nothing simulated remains.
    qunsetenv("TAMSU_SIMULATE");
    QVERIFY(installBridgeBackendFromEnvironment(&error));
    QVERIFY(!installedSimBridge());
    QVERIFY(!std::dynamic_pointer_cast<SimHidBackend>(HidBackend::current()));
}

// Two units, each with its serial and its own state file: what one stores
// the other does not hold, and the next run finds each unit's memory again.
void TestSimAmplifier::environmentWithSeveralUnits()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString left = dir.filePath(QStringLiteral("left.state"));
    const QString right = dir.filePath(QStringLiteral("right.state"));
    qputenv("TAMSU_SIMULATE", "KX20 Left;KX30 Right");
    qputenv("TAMSU_SIMULATE_SERIAL", "SN-L;SN-R");
    qputenv("TAMSU_SIMULATE_STATE", (left + QLatin1Char(';') + right).toLocal8Bit());
    QString error;
    QVERIFY2(installBridgeBackendFromEnvironment(&error), qPrintable(error));
    QCOMPARE(installedSimBridges().size(), 2);
    QCOMPARE(installedSimBridge(), installedSimBridges().first());
    {
        const QList<HidSmbusDeviceInfo> attached = SmbusTransport::attachedBridges();
        QCOMPARE(attached.size(), 2);
        QCOMPARE(attached.at(0).productString, QStringLiteral("KX20 Left"));
        QCOMPARE(attached.at(0).serialString, QStringLiteral("SN-L"));
        QCOMPARE(attached.at(1).productString, QStringLiteral("KX30 Right"));
        QCOMPARE(attached.at(1).serialString, QStringLiteral("SN-R"));
        SmbusTransport transport;
        QVERIFY(transport.openSerial(QStringLiteral("SN-R")));
        QVERIFY(transport.writeEepromBlock(bytes({9, 8, 7}), 0xA000));
    }
    QCOMPARE(installedSimBridges().at(0)->amplifier().eeprom(0xA000, 3), QByteArray(3, char(0xFF)));

    QVERIFY(installBridgeBackendFromEnvironment(&error));
    QVERIFY(QFileInfo::exists(right));
    {
        SmbusTransport transport;
        QByteArray back;
        QVERIFY(transport.openSerial(QStringLiteral("SN-R")));
        QVERIFY(transport.readEeprom(0xA000, 3, &back));
        QCOMPARE(back, bytes({9, 8, 7}));
        QVERIFY(transport.openSerial(QStringLiteral("SN-L")));
        QVERIFY(transport.readEeprom(0xA000, 3, &back));
        QCOMPARE(back, QByteArray(3, char(0xFF)));
    }

    // Without serials the units are numbered; without state files each is a new part.
    qputenv("TAMSU_SIMULATE", "A;B;C");
    qunsetenv("TAMSU_SIMULATE_SERIAL");
    qunsetenv("TAMSU_SIMULATE_STATE");
    QVERIFY(installBridgeBackendFromEnvironment(&error));
    QStringList serials;
    for (const HidSmbusDeviceInfo &b : SmbusTransport::attachedBridges())
        serials << b.serialString;
    QCOMPARE(serials, (QStringList{"SIM00001", "SIM00002", "SIM00003"}));
}

void TestSimAmplifier::environmentListsThatDoNotFit_data()
{
    QTest::addColumn<QByteArray>("products");
    QTest::addColumn<QByteArray>("serials");
    QTest::addColumn<QByteArray>("states"); // "@" stands for the test's directory
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QStringList>("serialsUsed");

    QTest::newRow("fewer serials") << QByteArray("A;B") << QByteArray("S1") << QByteArray()
                                   << "TAMSU_SIMULATE_SERIAL (1) do not match" << QStringList{"S1", "SIM00002"};
    QTest::newRow("more state files") << QByteArray("A") << QByteArray() << QByteArray("@/a;@/b")
                                      << "TAMSU_SIMULATE_STATE (2) do not match" << QStringList{"SIM00001"};
    QTest::newRow("one serial twice") << QByteArray("A;B") << QByteArray("S1;S1") << QByteArray()
                                      << "the serial S1 is given to two" << QStringList{"S1", "SIM00002"};
    QTest::newRow("one state file twice")
        << QByteArray("A;B") << QByteArray() << QByteArray("@/x;@/x") << "is given to two simulated amplifiers"
        << QStringList{"SIM00001", "SIM00002"};
}

// A list that does not fit is reported, and the simulation still runs with
// every unit named in TAMSU_SIMULATE.
void TestSimAmplifier::environmentListsThatDoNotFit()
{
    QFETCH(QByteArray, products);
    QFETCH(QByteArray, serials);
    QFETCH(QByteArray, states);
    QFETCH(QString, problem);
    QFETCH(QStringList, serialsUsed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("TAMSU_SIMULATE", products);
    if (!serials.isEmpty())
        qputenv("TAMSU_SIMULATE_SERIAL", serials);
    if (!states.isEmpty())
        qputenv("TAMSU_SIMULATE_STATE", QByteArray(states).replace('@', QFile::encodeName(dir.path())));
    QString error;
    QVERIFY(!installBridgeBackendFromEnvironment(&error));
    QVERIFY2(error.contains(problem), qPrintable(error));
    QStringList used;
    for (const HidSmbusDeviceInfo &b : SmbusTransport::attachedBridges())
        used << b.serialString;
    QCOMPARE(used, serialsUsed);
}

void TestSimAmplifier::environmentPace_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("pace"); // 0: no virtual clock

    QTest::newRow("real time") << "1" << true << 1.0;
    QTest::newRow("slower") << "2.5" << true << 2.5;
    QTest::newRow("off") << "0" << true << 0.0;
    QTest::newRow("not a number") << "slow" << false << 0.0;
    QTest::newRow("negative") << "-1" << false << 0.0;
}

// TAMSU_SIMULATE_PACE puts every simulated bridge on its virtual clock at
// that pace; a value that is no factor is named, and the bus stays untimed.
void TestSimAmplifier::environmentPace()
{
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    QFETCH(double, pace);
    qputenv("TAMSU_SIMULATE", "KX20 Left;KX30 Right");
    qputenv("TAMSU_SIMULATE_PACE", value.toLatin1());
    QString error;
    QCOMPARE(installBridgeBackendFromEnvironment(&error), accepted);
    QCOMPARE(error.contains(QLatin1String("TAMSU_SIMULATE_PACE")), !accepted);
    const QList<std::shared_ptr<SimBridge>> bridges = installedSimBridges();
    QCOMPARE(bridges.size(), 2);
    for (const std::shared_ptr<SimBridge> &bridge : bridges) {
        QCOMPARE(bridge->virtualClock() != nullptr, pace > 0.0);
        if (pace > 0.0)
            QCOMPARE(bridge->virtualClock()->pace(), pace);
    }
}

QTEST_GUILESS_MAIN(TestSimAmplifier)
#include "tst_simamplifier.moc"
