// A project file cannot reach files or the network: whatever it declares or
// references (external entities, DTDs, XInclude, stylesheet instructions,
// document()), loading it the way the window does (conversion stylesheet,
// then the reader) brings no outside content into the design and opens no
// connection. The marker files are readable and the server does see
// connections, so a leak would show.
#include "HostileDocuments.h"

#include "DesignConverter.h"
#include "DesignLoader.h"
#include "ElemModel.h"
#include "ElemSystem.h"
#include "Messages.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(DesignLoader::Status)

class TestDocumentAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void entityDeclarationIsRefused();
    void projectFileStaysInside_data();
    void projectFileStaysInside();
    void versionFromOutsideIsNotRead_data();
    void versionFromOutsideIsNotRead();
    void stylesheetCannotReachTheNetwork_data();
    void stylesheetCannotReachTheNetwork();

private:
    QString writeProject(const QByteArray &text);

    OutsideFiles m_files;
    std::unique_ptr<ConnectionCounter> m_server;
};

void TestDocumentAccess::initTestCase()
{
    QVERIFY(m_files.create());
    m_server = std::make_unique<ConnectionCounter>();
    QVERIFY(m_server->port() != 0);
    QVERIFY(m_server->nothingSince(m_server->connections()));
}

QString TestDocumentAccess::writeProject(const QByteArray &text)
{
    const QString path = m_files.dir.filePath("design.pf3");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return QString();
    return path;
}

// A document that declares entities is refused before it is parsed, even
// one whose entity carries nothing from outside: so nothing a declaration
// could bring, from inside or outside, reaches a design.
void TestDocumentAccess::entityDeclarationIsRefused()
{
    const QString path = writeProject(
        hostileDesign(QByteArray("<!DOCTYPE project [<!ENTITY m \"") + OutsideMarker + "\">]>\n", "&m;"));
    QVERIFY(!path.isEmpty());
    const DesignLoader::Design design = DesignLoader::loadDesign(path);
    QVERIFY(!design.model);
    QCOMPARE(design.status, DesignLoader::Status::ConversionFailed);
    QCOMPARE(design.message, QLatin1String(Messages::FailedReadingConfiguration));
}

void TestDocumentAccess::projectFileStaysInside_data()
{
    QTest::addColumn<QByteArray>("document");
    for (const HostileDocument &d : hostileDocuments(m_files, m_server->port()))
        QTest::newRow(d.name.constData()) << d.text;
}

void TestDocumentAccess::projectFileStaysInside()
{
    QFETCH(QByteArray, document);
    const QString path = writeProject(document);
    QVERIFY(!path.isEmpty());
    const int before = m_server->connections();

    // The converted text, and the design the window would install.
    const DesignLoader::Text text = DesignLoader::readDesignText(path);
    QVERIFY2(!text.text.contains(OutsideMarker), text.text.constData());
    QVERIFY(!text.message.contains(QLatin1String(OutsideMarker)));
    const DesignLoader::Design design = DesignLoader::loadDesign(path);
    QVERIFY(!design.message.contains(QLatin1String(OutsideMarker)));
    if (design.model) {
        const QByteArray written = design.model->toXmlBytes();
        QVERIFY2(!written.contains(OutsideMarker), written.constData());
    }
    // Straight through the converter as well, as a stored design takes it.
    const ConversionResult converted = DesignConverter::convertText(document);
    QVERIFY(!converted.text.contains(OutsideMarker));
    QVERIFY(!converted.error.contains(QLatin1String(OutsideMarker)));

    QVERIFY(m_server->nothingSince(before));
}

void TestDocumentAccess::versionFromOutsideIsNotRead_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<DesignLoader::Status>("status");

    // Both declare an entity, so both are refused unread.
    QTest::newRow("the version in an internal entity")
        << QByteArray("<!ENTITY v \"9.99\">") << DesignLoader::Status::ConversionFailed;
    QTest::newRow("the version in a file") << "<!ENTITY v SYSTEM \"" + OutsideFiles::url(m_files.version) + "\">"
                                           << DesignLoader::Status::ConversionFailed;
}

// A settings version taken from outside would make the load refuse the
// design as too new; the file's text never arrives, so it does not.
void TestDocumentAccess::versionFromOutsideIsNotRead()
{
    QFETCH(QByteArray, declaration);
    QFETCH(DesignLoader::Status, status);
    QByteArray document = hostileDesign("<!DOCTYPE project [" + declaration + "]>\n", "KX20");
    document.replace("<config_version>1.30</config_version>", "<config_version>&v;</config_version>");
    const QString path = writeProject(document);
    QVERIFY(!path.isEmpty());

    const DesignLoader::Design design = DesignLoader::loadDesign(path);
    QCOMPARE(design.status, status);
    if (status == DesignLoader::Status::Ok)
        QVERIFY(design.model->system()->configVersion() <= DesignLoader::SupportedConfigVersion);
}

void TestDocumentAccess::stylesheetCannotReachTheNetwork_data()
{
    QTest::addColumn<QByteArray>("stylesheet");

    const QByteArray net = "http://127.0.0.1:" + QByteArray::number(m_server->port());
    const QByteArray head = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
    const QByteArray tail = "</xsl:stylesheet>";
    QTest::newRow("document() over http") << head + "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document('"
            + net + "/x.xml')\"/></r></xsl:template>" + tail;
    QTest::newRow("document() over ftp") << head
            + "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document('ftp://127.0.0.1:"
            + QByteArray::number(m_server->port()) + "/x.xml')\"/></r></xsl:template>" + tail;
    QTest::newRow("document() named by the document") << head
            + "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document(project/system/model)\"/></r></xsl:template>"
            + tail;
    QTest::newRow("xsl:include over http")
        << head + "<xsl:include href=\"" + net + "/i.xsl\"/><xsl:template match=\"/\"><r/></xsl:template>" + tail;
    QTest::newRow("xsl:import over http")
        << head + "<xsl:import href=\"" + net + "/i.xsl\"/><xsl:template match=\"/\"><r/></xsl:template>" + tail;
    QTest::newRow("document() on a local file") << head
            + "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document('" + OutsideFiles::url(m_files.project)
            + "')\"/></r></xsl:template>" + tail;
}

// The stylesheet lock-down itself: even a stylesheet that asks for outside
// documents gets neither a file nor a connection.
void TestDocumentAccess::stylesheetCannotReachTheNetwork()
{
    QFETCH(QByteArray, stylesheet);
    const QByteArray document = hostileDesign(
        "", "http://127.0.0.1:" + QByteArray::number(m_server->port()) + "/named.xml");
    const int before = m_server->connections();
    const ConversionResult r = DesignConverter::convertTextWith(stylesheet, document);
    QVERIFY(!r.text.contains(OutsideMarker));
    QVERIFY(m_server->nothingSince(before));
}

QTEST_GUILESS_MAIN(TestDocumentAccess)
#include "tst_documentaccess.moc"
