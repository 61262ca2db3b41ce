// Conversion of design texts through the built-in stylesheet: the earlier
// format gains its option group, the current format passes unchanged, bad input
// fails cleanly, and nothing outside the document is ever read or written.

#include "DesignConverter.h"
#include "DocumentScan.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>

#include <unistd.h>

namespace {

const QStringList MovedNames = {"SBOXEQ", "SLIMHPF", "SLIMLPF", "SLIML", "SLIMH", "HRDLIM"};

// ASCII text as UTF-16, little-endian.
QByteArray utf16le(const QByteArray &ascii)
{
    QByteArray out;
    for (char c : ascii)
        out.append(c).append('\0');
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString fixture(const char *name)
{
    return QStringLiteral(TAMSU_TEST_DATA "/converter/") + QLatin1String(name);
}

// The option group the stylesheet appends to a design without one, with
// `moved` (each copy followed by a line feed) in both options.
QByteArray newOptionGroup(const QByteArray &moved)
{
    return "<optiongroup>\n"
           "  <user_parameters>\n     <selection>0</selection>\n  </user_parameters>\n"
           "  <factory_defaults>\n     <selection>0</selection>\n  </factory_defaults>\n"
           "  <option>\n"
        + moved + "  </option>\n  <option>\n" + moved + "  </option>\n  </optiongroup>\n";
}

// Every top-level child of the root as a list of its tokens, text and
// whitespace inside it included: two documents whose lists are equal have the
// same top-level elements, whatever lies between them.
QStringList topLevelChildren(const QByteArray &document)
{
    QStringList children;
    QString current;
    int depth = 0;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth < 2)
                break;
            current += QLatin1Char('<') + xml.name();
            for (const QXmlStreamAttribute &a : xml.attributes())
                current += QStringLiteral(" %1=\"%2\"").arg(a.name(), a.value());
            current += QLatin1Char('>');
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth >= 2)
                current += QStringLiteral("</") + xml.name() + QLatin1Char('>');
            if (depth == 2) {
                children.append(current);
                current.clear();
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth >= 2)
                current += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        children.append(QStringLiteral("PARSE ERROR: ") + xml.errorString());
    return children;
}

const char *const BuiltinDesigns[][2] = {
    {"tamsu-unassigned-default-config-1.3.pf3", "Unassigned"},
    {"tamsu-kx20-default-config-1.3.pf3", "KX20"},
    {"tamsu-kx30-default-config-1.3.pf3", "KX30"},
    {"tamsu-tolmar7-default-config-1.3.pf3", "Tolmar7"},
};

QString builtinPath(const char *file)
{
    return QStringLiteral(":/qrc_resources/") + QLatin1String(file);
}

} // namespace

class TestDesignConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void printsNothingOnStderr();

    void earlierFormatGetsOptionGroup_data();
    void earlierFormatGetsOptionGroup();
    void currentFormatKeepsItsElements_data();
    void currentFormatKeepsItsElements();
    void builtinDesignsHaveTheirIdentity_data();
    void builtinDesignsHaveTheirIdentity();
    void eightBitTextSurvives_data();
    void eightBitTextSurvives();

    void badInputFails_data();
    void badInputFails();
    void unreadablePathFails();

    void entityDeclarationsAreRefused_data();
    void entityDeclarationsAreRefused();
    void outsideContentNeverArrives_data();
    void outsideContentNeverArrives();
    void stylesheetCannotWriteFiles();

private:
    QTemporaryDir m_dir;
    QString m_markerFile; // text file holding Marker
    QString m_markerDtd;  // DTD declaring an entity and a default attribute carrying Marker
    QString m_markerXml;  // project document holding Marker
    static constexpr const char *Marker = "MARKER-5f1c9e";
};

void TestDesignConverter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_markerFile = m_dir.filePath("marker.txt");
    m_markerDtd = m_dir.filePath("marker.dtd");
    m_markerXml = m_dir.filePath("marker.xml");
    const QList<QPair<QString, QByteArray>> files = {
        {m_markerFile, QByteArray(Marker)},
        {m_markerDtd, QByteArray("<!ENTITY m \"") + Marker + "\">\n<!ATTLIST mixer2 leak CDATA \"" + Marker + "\">\n"},
        {m_markerXml, QByteArray("<project><mixer2 name=\"X\">") + Marker + "</mixer2></project>\n"},
    };
    for (const auto &f : files) {
        QFile file(f.first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(f.second), qint64(f.second.size()));
    }
    // Control: the marker really is there to be read by anything that tries.
    QVERIFY(readAll(m_markerFile).contains(Marker));
    QVERIFY(readAll(m_markerDtd).contains(Marker));
    QVERIFY(readAll(m_markerXml).contains(Marker));
    QVERIFY(DesignConverter::convertFile(m_markerXml).text.contains(Marker));
}

// libxml2 and libxslt print to stderr by default; the version="2.0" warning is
// printed at every compile of the stylesheet.
void TestDesignConverter::printsNothingOnStderr()
{
    QTemporaryFile capture;
    QVERIFY(capture.open());
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    QVERIFY(dup2(capture.handle(), STDERR_FILENO) >= 0);

    const bool good = DesignConverter::convertFile(builtinPath(BuiltinDesigns[0][0])).ok;
    const bool broken = DesignConverter::convertText("<project><mixer2></project>").ok;
    const bool refused = DesignConverter::convertTextWith(
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><xsl:copy-of select=\"document('" + QUrl::fromLocalFile(m_markerXml).toEncoded() + "')\"/></xsl:template>"
        "</xsl:stylesheet>",
        "<project/>").ok;

    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    QVERIFY(good);
    QVERIFY(!broken);
    QVERIFY(!refused);
    QCOMPARE(readAll(capture.fileName()), QByteArray());
}

void TestDesignConverter::earlierFormatGetsOptionGroup_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // The fixture is in the writer's layout: every top-level element starts and
    // ends at column 0.
    const QByteArray old = readAll(fixture("old-format-no-optiongroup.pf3"));
    QVERIFY(!old.isEmpty());
    const QRegularExpression block(QStringLiteral("^<(?!project\\b)(\\w+)\\b[^>]*>$.*?^</\\1>$"),
                                   QRegularExpression::MultilineOption
                                       | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression name(QStringLiteral("^<\\w+ name=\"(\\w+)\""));
    QByteArray kept, moved;
    int blocks = 0;
    auto it = block.globalMatch(QString::fromLatin1(old));
    while (it.hasNext()) {
        const QString element = it.next().captured(0);
        ++blocks;
        const bool isMoved = MovedNames.contains(name.match(element).captured(1));
        (isMoved ? moved : kept) += element.toLatin1() + '\n';
    }
    QCOMPARE(blocks, 12);
    QVERIFY(kept.contains("<filterbank name=\"POSTLIMFLT\""));
    // Document order, not the order of the name list: SLIMHPF comes first here.
    QVERIFY(moved.indexOf("name=\"SLIMHPF\"") < moved.indexOf("name=\"SLIMLPF\""));
    QTest::newRow("fixture in writer layout") << old << "<project>\n" + kept + newOptionGroup(moved) + "</project>\n";

    // Text between the children of project is dropped, text inside them kept;
    // comments and processing instructions outside the root vanish.
    QTest::newRow("stray text, comments, compact layout")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<!-- saved long ago -->\n<project>stray text"
               "<limiter name=\"SLIMH\"><x>keep  me</x>\n</limiter>  <mixer2 name=\"M1\">a</mixer2>"
               "<!-- c --><filterbank name=\"POSTLIMFLT\">p</filterbank>\t<filterbank name=\"SBOXEQ\">b</filterbank>"
               "<unknown>u</unknown></project>\n<?pi after?>")
        << "<project>\n<mixer2 name=\"M1\">a</mixer2>\n<filterbank name=\"POSTLIMFLT\">p</filterbank>\n"
           "<unknown>u</unknown>\n"
            + newOptionGroup(
                "<limiter name=\"SLIMH\"><x>keep  me</x>\n</limiter>\n<filterbank name=\"SBOXEQ\">b</filterbank>\n")
            + "</project>\n";

    QTest::newRow("nothing to move") << QByteArray("<project><system><model>KX20</model></system></project>")
                                     << "<project>\n<system><model>KX20</model></system>\n" + newOptionGroup("")
            + "</project>\n";
}

void TestDesignConverter::earlierFormatGetsOptionGroup()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const ConversionResult r = DesignConverter::convertText(input);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, expected);
    // Converting the result again changes nothing: it has an option group now.
    const ConversionResult again = DesignConverter::convertText(r.text);
    QVERIFY2(again.ok, qPrintable(again.error));
    QCOMPARE(again.text, expected);
}

void TestDesignConverter::currentFormatKeepsItsElements_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("writerLayout"); // then the result is the file without its declaration line

    for (const auto &design : BuiltinDesigns)
        QTest::newRow(design[1]) << builtinPath(design[0]) << (QByteArray(design[1]) != "KX30");

    QTemporaryFile *file = new QTemporaryFile(this);
    QVERIFY(file->open());
    file->write(
        "<project>\n  <system><model>KX20</model></system>\n\t<mixer2 name=\"M1\">m <b>x</b></mixer2><!-- c -->"
        "<optiongroup><option><limiter name=\"SLIML\">l</limiter></option></optiongroup>"
        "<filterbank name=\"POSTLIMFLT\"/></project>");
    file->close();
    QTest::newRow("indented, compact, comment between") << file->fileName() << false;
}

void TestDesignConverter::currentFormatKeepsItsElements()
{
    QFETCH(QString, path);
    QFETCH(bool, writerLayout);
    const QByteArray original = readAll(path);
    QVERIFY(!original.isEmpty());

    const ConversionResult r = DesignConverter::convertFile(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.error.isEmpty());
    const QStringList before = topLevelChildren(original);
    QVERIFY(before.size() >= 3);
    QCOMPARE(topLevelChildren(r.text), before);
    QVERIFY(r.text.startsWith("<project>\n"));
    QVERIFY(r.text.endsWith("</project>\n"));
    if (writerLayout) {
        QVERIFY(original.startsWith("<?xml version=\"1.0\"?>\n"));
        QCOMPARE(r.text, original.mid(original.indexOf('\n') + 1));
    }
    // The bytes form gives the same as the path form.
    QCOMPARE(DesignConverter::convertText(original).text, r.text);
}

void TestDesignConverter::builtinDesignsHaveTheirIdentity_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("model");
    for (const auto &design : BuiltinDesigns)
        QTest::newRow(design[1]) << builtinPath(design[0]) << QString::fromLatin1(design[1]);
}

// What every built-in design must hold whatever its values: its own model
// text, version 1.30, factory defaults equal to the user parameters, and two
// options with the seven option elements.
void TestDesignConverter::builtinDesignsHaveTheirIdentity()
{
    QFETCH(QString, path);
    QFETCH(QString, model);
    const QString text = QString::fromLatin1(readAll(path));
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains(QLatin1Char('\r')));

    QCOMPARE(QRegularExpression("<model>(\\w+)</model>").match(text).captured(1), model);
    QCOMPARE(text.count(QStringLiteral("<config_version>1.30</config_version>")), 1);

    const QRegularExpression pair(QStringLiteral("<user_parameters>(.*?)</user_parameters>\\s*"
                                                 "<factory_defaults>(.*?)</factory_defaults>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression space(QStringLiteral("\\s+"));
    int pairs = 0;
    auto it = pair.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QCOMPARE(m.captured(2).remove(space), m.captured(1).remove(space));
        ++pairs;
    }
    QCOMPARE(pairs, text.count(QStringLiteral("<factory_defaults>")));

    const QString group = text.mid(text.indexOf(QStringLiteral("<optiongroup>")));
    QCOMPARE(group.count(QStringLiteral("<option>")), 2);
    QRegularExpression names(QStringLiteral("<(?:filterbank|limiter) name=\"(\\w+)\""));
    QStringList inOptions;
    auto n = names.globalMatch(group);
    while (n.hasNext())
        inOptions << n.next().captured(1);
    const QStringList seven = {"SBOXEQ", "SLIMLPF", "SLIMHPF", "POSTLIMFLT", "SLIML", "SLIMH", "HRDLIM"};
    QCOMPARE(inOptions, seven + seven);
}

void TestDesignConverter::eightBitTextSurvives_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray out = "<project>\n<system><model>Caf&#233;</model></system>\n<optiongroup/>\n</project>\n";
    QTest::newRow("Latin-1 without declaration, as the writer stores it")
        << QByteArray("<project><system><model>Caf\xE9</model></system><optiongroup/></project>") << out;
    QTest::newRow("UTF-8") << QByteArray("<project><system><model>Caf\xC3\xA9</model></system><optiongroup/></project>")
                           << out;
    QTest::newRow("declared ISO-8859-1") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><project><system><model>Caf\xE9</model></system>"
        "<optiongroup/></project>") << out;
}

void TestDesignConverter::eightBitTextSurvives()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const ConversionResult r = DesignConverter::convertText(input);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, expected);
}

void TestDesignConverter::badInputFails_data()
{
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("whitespace only") << QByteArray(" \n\t\n");
    QTest::newRow("declaration only") << QByteArray("<?xml version=\"1.0\"?>\n");
    QTest::newRow("plain text") << QByteArray("frequency 80 Hz\n");
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919 + 13) & 0xFF);
    QTest::newRow("binary") << binary;
    QTest::newRow("NUL inside") << QByteArray("<project>\0</project>", 20);
    QTest::newRow("broken off") << QByteArray("<project>\n<mixer2 name=\"M1\">\n    <i2c_addr>21</i2c");
    QTest::newRow("mismatched tags") << QByteArray("<project><mixer2></project>");
    QTest::newRow("root is design") << QByteArray("<design><mixer2 name=\"M1\"/></design>");
    QTest::newRow("project in a namespace") << QByteArray("<p:project xmlns:p=\"urn:x\"><mixer2/></p:project>");
    QTest::newRow("undeclared entity") << QByteArray("<project><mixer2 name=\"M1\">&nope;</mixer2></project>");

    QByteArray laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE project [\n<!ENTITY l0 \"lollollollollollollollollollol\">\n";
    for (int i = 1; i <= 12; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">\n")
                      .arg(i)
                      .arg(i - 1)
                      .toLatin1();
    laughs += "]>\n<project><mixer2 name=\"M1\">&l12;</mixer2></project>\n";
    QTest::newRow("entity amplification") << laughs;
    QTest::newRow("entity loop") << QByteArray(
        "<!DOCTYPE project [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><project><x>&a;</x></project>");

    QTest::newRow("nested 100000 deep") << QByteArray("<project>") + QByteArray("<x>").repeated(100000)
            + QByteArray("</x>").repeated(100000) + QByteArray("</project>");
    QByteArray huge = "<project>";
    huge += QByteArray(int(DesignConverter::MaxDocumentBytes), ' ');
    huge += "</project>";
    QTest::newRow("larger than the limit") << huge;

    // Documents whose parsing would grow faster than they do.
    const QByteArray big(100 * 1024, 'x');
    QByteArray amplified = "<!DOCTYPE project [<!ENTITY e \"" + big + "\">]>\n<project>";
    for (int i = 0; i < 2000; ++i)
        amplified += "<mixer2 name=\"&e;\"/>";
    amplified += "</project>";
    QTest::newRow("one entity in many attribute values") << amplified;
    QByteArray attributes = "<project><mixer2";
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    attributes += "/></project>";
    QTest::newRow("100000 attributes on one element") << attributes;
    QByteArray hidden = "<project><mixer2";
    for (int i = 0; i < 300; ++i)
        hidden += " a" + QByteArray::number(i) + "=\">\"";
    hidden += "/></project>";
    QTest::newRow("300 attributes whose values hold '>'") << hidden;
    QTest::newRow("more elements than any design")
        << "<project>" + QByteArray("<mixer2/>").repeated(DocumentScan::MaxElements) + "</project>";
    QTest::newRow("more attributes than any design") << "<project>"
            + QByteArray("<mixer2 a=\"1\" b=\"2\"/>").repeated(DocumentScan::MaxAttributes / 2 + 1) + "</project>";
    QTest::newRow("parameter entity") << QByteArray(
        "<!DOCTYPE project [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><project><mixer2 name=\"&e;\"/></project>");
    QTest::newRow("entity in a UTF-16 document")
        << QByteArray("\xFF\xFE") + utf16le("<!DOCTYPE project [<!ENTITY e \"x\">]><project><x>&e;</x></project>");
    QTest::newRow("declared in an encoding the scan cannot read") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n"
        "+ADwAIQ-DOCTYPE project +AFsAPAAh-ENTITY e +ACI-x+ACIAPgBd-+AD4-<project/>");
}

void TestDesignConverter::badInputFails()
{
    QFETCH(QByteArray, input);
    const ConversionResult r = DesignConverter::convertText(input);
    QVERIFY(!r.ok);
    QVERIFY(r.text.isEmpty());
    QVERIFY(!r.error.isEmpty());
    // A failure leaves nothing behind: the next conversion works.
    QVERIFY(DesignConverter::convertText("<project/>").ok);
}

void TestDesignConverter::unreadablePathFails()
{
    for (const QString &path :
         {QString(), m_dir.filePath("missing.pf3"), m_dir.path(), QStringLiteral(":/qrc_resources/missing.pf3"),
          QStringLiteral(":qrc_resources/syncFormat.xsl")}) {
        const ConversionResult r = DesignConverter::convertFile(path);
        QVERIFY2(!r.ok, qPrintable(path));
        QVERIFY(r.text.isEmpty());
        QVERIFY(!r.error.isEmpty());
    }
    // A file over the limit is refused without being read whole.
    QTemporaryFile big;
    QVERIFY(big.open());
    QVERIFY(big.resize(DesignConverter::MaxDocumentBytes + 1));
    big.close();
    const ConversionResult r = DesignConverter::convertFile(big.fileName());
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QLatin1String("larger")));
}

// Project documents never declare entities: one that does is refused before
// it is parsed, whatever it does with them, and says so. Markup that only
// looks like a declaration (in a comment or a CDATA section), many '=' signs
// outside start tags, and a document type without declarations still read.
void TestDesignConverter::entityDeclarationsAreRefused_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("ok");
    const QByteArray body = "<project><volumectrl name=\"SVOL\"><level>-9.000</level></volumectrl></project>";
    QTest::newRow("internal entity") << "<!DOCTYPE project [<!ENTITY v \"-9.000\">]>" + body << false;
    QTest::newRow("declaration in a comment") << "<!-- <!ENTITY v \"1\"> -->" + body << true;
    QTest::newRow("declaration in CDATA")
        << QByteArray("<project><mixer2 name=\"M\"><![CDATA[<!ENTITY v \"1\">]]></mixer2></project>") << true;
    QTest::newRow("equals signs in text")
        << "<project><mixer2 name=\"M\">" + QByteArray(1000, '=') + "</mixer2></project>" << true;
    QTest::newRow("document type without declarations") << "<!DOCTYPE project>" + body << true;
    QByteArray most = "<project><mixer2";
    for (int i = 1; i < DocumentScan::MaxAttributesPerElement; ++i)
        most += " a" + QByteArray::number(i) + "=\"1\"";
    most += " name=\"M\"/></project>";
    QTest::newRow("as many attributes as allowed") << most << true;
}

void TestDesignConverter::entityDeclarationsAreRefused()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, ok);
    const ConversionResult r = DesignConverter::convertText(document);
    QVERIFY2(r.ok == ok, qPrintable(r.error));
    if (!ok)
        QVERIFY(r.error.contains(QLatin1String("declares entities")));
}

void TestDesignConverter::outsideContentNeverArrives_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("stylesheet"); // empty: the built-in one

    const QByteArray fileUrl = QUrl::fromLocalFile(m_markerFile).toEncoded();
    const QByteArray dtdUrl = QUrl::fromLocalFile(m_markerDtd).toEncoded();
    const QByteArray xmlUrl = QUrl::fromLocalFile(m_markerXml).toEncoded();
    const QByteArray body = "<project><mixer2 name=\"M1\">[&m;]</mixer2></project>";

    QTest::newRow("external entity, file URL")
        << "<!DOCTYPE project [<!ENTITY m SYSTEM \"" + fileUrl + "\">]>" + body << QByteArray();
    QTest::newRow("external entity, plain path")
        << "<!DOCTYPE project [<!ENTITY m SYSTEM \"" + m_markerFile.toUtf8() + "\">]>" + body << QByteArray();
    QTest::newRow("external parameter entity")
        << "<!DOCTYPE project [<!ENTITY % p SYSTEM \"" + dtdUrl + "\"> %p;]>" + body << QByteArray();
    QTest::newRow("external DTD") << "<!DOCTYPE project SYSTEM \"" + dtdUrl + "\">" + body << QByteArray();
    QTest::newRow("external DTD, default attribute")
        << "<!DOCTYPE project SYSTEM \"" + dtdUrl + "\"><project><mixer2 name=\"M1\"/></project>" << QByteArray();
    QTest::newRow("stylesheet processing instruction")
        << "<?xml-stylesheet type=\"text/xsl\" href=\"" + xmlUrl + "\"?><project><mixer2 name=\"M1\"/></project>"
        << QByteArray();

    const QByteArray head = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
    const QByteArray tail = "</xsl:stylesheet>";
    const QByteArray project = "<project><mixer2 name=\"M1\"/></project>";
    QTest::newRow("document() on a file URL") << project
                                              << head + "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document('"
            + xmlUrl + "')\"/></r></xsl:template>" + tail;
    QTest::newRow("document() on a plain path")
        << project
        << head + "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document('" + m_markerXml.toUtf8()
            + "')\"/></r></xsl:template>" + tail;
    QTest::newRow("document() named by the document") << "<project><mixer2 name=\"" + xmlUrl + "\"/></project>"
                                                      << head
            + "<xsl:template match=\"/\"><r><xsl:copy-of select=\"document(project/mixer2/@name)\"/></r></xsl:template>"
            + tail;
    QTest::newRow("xsl:include of a file")
        << project
        << head + "<xsl:include href=\"" + xmlUrl + "\"/><xsl:template match=\"/\"><r/></xsl:template>" + tail;
    QTest::newRow("external entity, copied and read as text")
        << "<!DOCTYPE project [<!ENTITY m SYSTEM \"" + fileUrl + "\">]>" + body
        << head
            + "<xsl:template match=\"/\"><r><xsl:copy-of select=\".\"/><xsl:value-of select=\".\"/></r></xsl:template>"
            + tail;
}

void TestDesignConverter::outsideContentNeverArrives()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, stylesheet);
    const ConversionResult r = stylesheet.isEmpty() ? DesignConverter::convertText(document)
                                                    : DesignConverter::convertTextWith(stylesheet, document);
    QVERIFY2(!r.text.contains(Marker), r.text.constData());
    QVERIFY2(!r.error.contains(QLatin1String(Marker)), qPrintable(r.error));
    // Whatever comes out stands on its own as a document.
    if (r.ok)
        QVERIFY(!topLevelChildren(r.text).join(QString()).contains(QLatin1String("PARSE ERROR")));
}

void TestDesignConverter::stylesheetCannotWriteFiles()
{
    const QString target = m_dir.filePath("written/out.xml");
    const QByteArray stylesheet =
        "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:document href=\"" + QUrl::fromLocalFile(target).toEncoded() + "\"><leak/></xsl:document>"
        "<r/></xsl:template></xsl:stylesheet>";
    const ConversionResult r = DesignConverter::convertTextWith(stylesheet, "<project/>");
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QDir(m_dir.filePath("written")).exists());
    Q_UNUSED(r);
}

QTEST_GUILESS_MAIN(TestDesignConverter)
#include "tst_designconverter.moc"
