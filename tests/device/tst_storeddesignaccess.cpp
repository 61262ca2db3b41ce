// A stored design read back from the amplifier cannot reach files or the
// network: the hostile documents of the project-file test, put into the
// simulated amplifier's EEPROM as a save would leave them, bring nothing from
// outside into the design that "Load From Amplifier" hands on, nor into the
// version check before a save, and open no connection.
#include "HostileDocuments.h"

#include "AmplifierLink.h"
#include "BuiltInDesigns.h"
#include "DesignLoader.h"
#include "DeviceImage.h"
#include "ElemModel.h"
#include "HidBackend.h"
#include "Messages.h"
#include "SimBridge.h"
#include "SimHidBackend.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(AmplifierLink::Status)

class TestStoredDesignAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entityDeclarationIsRefused_data();
    void entityDeclarationIsRefused();
    void loadStaysInside_data();
    void loadStaysInside();
    void saveCheckReadsNoOutsideVersion_data();
    void saveCheckReadsNoOutsideVersion();

private:
    // Puts the text into the EEPROM as a stored design and connects.
    bool storeAndConnect(const QByteArray &text);

    OutsideFiles m_files;
    std::unique_ptr<ConnectionCounter> m_server;
    std::shared_ptr<SimBridge> m_bridge;
    std::unique_ptr<AmplifierLink> m_link;
    std::unique_ptr<ElemModel> m_design;
};

void TestStoredDesignAccess::initTestCase()
{
    QVERIFY(m_files.create());
    m_server = std::make_unique<ConnectionCounter>();
    QVERIFY(m_server->port() != 0);
}

void TestStoredDesignAccess::init()
{
    m_bridge = std::make_shared<SimBridge>(QStringLiteral("KX20 Subwoofer"), QStringLiteral("SN-1001"));
    SimHidBackend::install(m_bridge);
    m_link = std::make_unique<AmplifierLink>();
    m_design = DesignLoader::loadDesign(QLatin1String(BuiltInDesigns::Kx20Design)).model;
    QVERIFY(m_design);
}

void TestStoredDesignAccess::cleanup()
{
    m_link.reset();
    HidBackend::install(nullptr);
    m_bridge.reset();
}

bool TestStoredDesignAccess::storeAndConnect(const QByteArray &text)
{
    const QByteArray stored = DeviceImage::storedDesign(text);
    if (quint32(stored.size()) > DeviceImage::LengthWordBytes + DeviceImage::MaxStoredLength)
        return false;
    m_bridge->amplifier().setEeprom(DeviceImage::StoredDesignAddress, stored);
    return m_link->connectToDevice(*m_design).ok();
}

// A stored design that declares entities is refused like a damaged one,
// even one whose entity carries nothing from outside; the load reports it
// and ends the connection. So is one whose entity would be expanded in
// thousands of attribute values (about 2 kB compressed): refused, not run
// out of memory.
void TestStoredDesignAccess::entityDeclarationIsRefused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("inside content") << hostileDesign(
        QByteArray("<!DOCTYPE project [<!ENTITY m \"") + OutsideMarker + "\">]>\n", "&m;");
    QByteArray amplified = "<!DOCTYPE project [<!ENTITY e \"" + QByteArray(100 * 1024, 'x') + "\">]>\n<project>";
    for (int i = 0; i < 3000; ++i)
        amplified += "<mixer2 name=\"&e;\"/>";
    amplified += "</project>";
    QTest::newRow("one entity in many attribute values") << amplified;
}

void TestStoredDesignAccess::entityDeclarationIsRefused()
{
    QFETCH(QByteArray, document);
    QVERIFY(storeAndConnect(document));
    const AmplifierLink::Result r = m_link->loadConfigurationFromDevice();
    QCOMPARE(r.status, AmplifierLink::Status::ReadFailed);
    QCOMPARE(r.messages,
             QStringList({QLatin1String(Messages::ErrorProcessingConfiguration),
                          QLatin1String(Messages::LoadingFromDeviceFailed)}));
    QVERIFY(!m_link->isConnected());

    // A save replaces it, and says that it did.
    QVERIFY(m_link->connectToDevice(*m_design).ok());
    const AmplifierLink::Result saved = m_link->saveConfigurationToDevice(*m_design, false);
    QCOMPARE(saved.status, AmplifierLink::Status::Ok);
    QCOMPARE(saved.messages, QStringList{QLatin1String(Messages::StoredDesignReplaced)});
    QVERIFY(m_link->readDeviceImage().ok());
}

void TestStoredDesignAccess::loadStaysInside_data()
{
    QTest::addColumn<QByteArray>("document");
    for (const HostileDocument &d : hostileDocuments(m_files, m_server->port()))
        QTest::newRow(d.name.constData()) << d.text;
}

// The load may fail (with its message, ending the connection) or succeed,
// but nothing from outside reaches the design text the window applies.
void TestStoredDesignAccess::loadStaysInside()
{
    QFETCH(QByteArray, document);
    const int before = m_server->connections();
    QVERIFY(storeAndConnect(document));

    const AmplifierLink::Result r = m_link->loadConfigurationFromDevice();
    QVERIFY2(!r.designText.contains(OutsideMarker), r.designText.constData());
    QVERIFY(!r.messages.join(QString()).contains(QLatin1String(OutsideMarker)));
    QVERIFY(!m_link->deviceConfigXml().contains(OutsideMarker));
    if (r.ok()) {
        const DesignLoader::Design design = DesignLoader::parseDesign(r.designText);
        if (design.model)
            QVERIFY(!design.model->toXmlBytes().contains(OutsideMarker));
    } else {
        QVERIFY(!m_link->isConnected());
    }
    QVERIFY(m_server->nothingSince(before));
}

void TestStoredDesignAccess::saveCheckReadsNoOutsideVersion_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<AmplifierLink::Status>("status");

    // Every one declares an entity: the stored design cannot be read, so no
    // version can refuse the save, which replaces it.
    QTest::newRow("the version in an internal entity")
        << QByteArray("<!ENTITY v \"9.99\">") << AmplifierLink::Status::Ok;
    QTest::newRow("the version in a file")
        << "<!ENTITY v SYSTEM \"" + OutsideFiles::url(m_files.version) + "\">" << AmplifierLink::Status::Ok;
    QTest::newRow("the version over http")
        << "<!ENTITY v SYSTEM \"http://127.0.0.1:" + QByteArray::number(m_server->port()) + "/v.txt\">"
        << AmplifierLink::Status::Ok;
}

// Before a save the stored design's settings version is checked; a version
// brought in from outside would refuse the save as a version conflict.
void TestStoredDesignAccess::saveCheckReadsNoOutsideVersion()
{
    QFETCH(QByteArray, declaration);
    QFETCH(AmplifierLink::Status, status);
    QByteArray document = hostileDesign("<!DOCTYPE project [" + declaration + "]>\n", "KX20");
    document.replace("<config_version>1.30</config_version>", "<config_version>&v;</config_version>");
    const int before = m_server->connections();
    QVERIFY(storeAndConnect(document));

    const AmplifierLink::Result r = m_link->saveConfigurationToDevice(*m_design, false);
    QCOMPARE(r.status, status);
    if (status == AmplifierLink::Status::Ok) {
        // The amplifier now holds the saved design.
        const QByteArray stored = DeviceImage::storedDesign(r.designText);
        QCOMPARE(m_bridge->amplifier().eeprom(DeviceImage::StoredDesignAddress, stored.size()), stored);
    }
    QVERIFY(m_server->nothingSince(before));
}

QTEST_GUILESS_MAIN(TestStoredDesignAccess)
#include "tst_storeddesignaccess.moc"
