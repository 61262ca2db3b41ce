#pragma once

// Project documents that try to bring in content from outside themselves: a
// local file (through an external entity, an external DTD, XInclude, a
// stylesheet processing instruction or document()) or a network address.
// Shared by the tests of the project-file path and of the stored design read
// back from the amplifier. Also the helpers that make those places real: a
// temporary folder with marker files, and a TCP server on 127.0.0.1 that
// counts the connections it gets.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtTest>

// The text no design may ever contain unless something read a file.
inline const char *const OutsideMarker = "MARKER-7c2e91";

// A TCP server on 127.0.0.1 in a thread of its own, counting and at once
// closing every connection, so that a client that did get through fails
// fast instead of waiting for an answer.
class ConnectionCounter : public QThread
{
public:
    ConnectionCounter()
    {
        start();
        m_ready.acquire();
    }
    ~ConnectionCounter() override
    {
        quit();
        wait();
    }

    quint16 port() const { return m_port; }
    int connections() const
    {
        QMutexLocker lock(&m_mutex);
        return m_peerPorts.size();
    }

    // Connects once itself and waits until the server has taken that very
    // connection; connections are taken in the order they arrived, so every
    // earlier one has been counted by then. True when the count is then
    // exactly earlier + 1: nothing else connected, and the server does see
    // connections.
    bool nothingSince(int earlier)
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (!probe.waitForConnected(5000))
            return false;
        const quint16 probePort = probe.localPort();
        const auto seen = [&] {
            QMutexLocker lock(&m_mutex);
            return m_peerPorts.contains(probePort);
        };
        if (!QTest::qWaitFor(seen, 5000))
            return false;
        return connections() == earlier + 1;
    }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [&server, this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                {
                    QMutexLocker lock(&m_mutex);
                    m_peerPorts.append(socket->peerPort());
                }
                socket->abort();
                socket->deleteLater();
            }
        });
        m_ready.release();
        exec();
    }

private:
    QSemaphore m_ready;
    mutable QMutex m_mutex;
    QList<quint16> m_peerPorts; // of every connection taken, in order
    quint16 m_port = 0;
};

// Local files holding the marker, in a temporary folder.
struct OutsideFiles {
    QTemporaryDir dir;
    QString text;       // the marker as plain text
    QString version;    // "9.99", a settings version newer than any this program reads
    QString dtd;        // declares the entity m and a default mixer2 name, both the marker
    QString project;    // a project document whose model is the marker
    QString stylesheet; // copies `project` in with document()

    // Writes the files; false when one cannot be written or read back with its content.
    bool create()
    {
        if (!dir.isValid())
            return false;
        text = dir.filePath("marker.txt");
        version = dir.filePath("version.txt");
        dtd = dir.filePath("marker.dtd");
        project = dir.filePath("marker.pf3");
        stylesheet = dir.filePath("marker.xsl");
        const QByteArray marker(OutsideMarker);
        const QList<QPair<QString, QByteArray>> files = {
            {text, marker},
            {version, "9.99"},
            {dtd, "<!ENTITY m \"" + marker + "\">\n<!ATTLIST mixer2 name CDATA \"" + marker + "\">\n"},
            {project, "<project><system><model>" + marker + "</model></system></project>\n"},
            {stylesheet,
             "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
             "<xsl:template match=\"/\"><xsl:copy-of select=\"document('"
                 + url(project) + "')\"/></xsl:template></xsl:stylesheet>\n"},
        };
        for (const auto &f : files) {
            QFile file(f.first);
            if (!file.open(QIODevice::WriteOnly) || file.write(f.second) != f.second.size())
                return false;
        }
        // Control: each file really can be read by anything that tries.
        for (const auto &f : files) {
            QFile file(f.first);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != f.second)
                return false;
        }
        return true;
    }

    static QByteArray url(const QString &path) { return QUrl::fromLocalFile(path).toEncoded(); }
};

struct HostileDocument {
    QByteArray name;
    QByteArray text;
};

// A small design of the current format; `model` and `mixer` are put in as
// they are (entity references, XInclude elements, ...).
inline QByteArray hostileDesign(const QByteArray &prolog, const QByteArray &model,
                                const QByteArray &mixer = "<mixer2 name=\"M1\">", const QByteArray &rootAttributes = "")
{
    return prolog + "<project" + rootAttributes + ">\n<system>\n    <model>" + model
        + "</model>\n    <config_version>1.30</config_version>\n</system>\n" + mixer
        + "\n    <i2c_addr>21</i2c_addr>\n    <dsp_addr>0014</dsp_addr>\n</mixer2>\n<optiongroup/>\n</project>\n";
}

// Every way a document may try to reach a local file or the network at
// 127.0.0.1:port.
inline QList<HostileDocument> hostileDocuments(const OutsideFiles &files, quint16 port)
{
    const QByteArray net = "http://127.0.0.1:" + QByteArray::number(port);
    const QByteArray ftp = "ftp://127.0.0.1:" + QByteArray::number(port);
    const QByteArray text = OutsideFiles::url(files.text);
    const QByteArray dtd = OutsideFiles::url(files.dtd);
    const QByteArray project = OutsideFiles::url(files.project);
    const QByteArray stylesheet = OutsideFiles::url(files.stylesheet);
    const QByteArray xi = " xmlns:xi=\"http://www.w3.org/2001/XInclude\"";
    const QByteArray xsl = " xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xsl:version=\"1.0\"";

    return {
        {"external entity, file URL",
         hostileDesign("<!DOCTYPE project [<!ENTITY m SYSTEM \"" + text + "\">]>\n", "&m;")},
        {"external entity, plain path",
         hostileDesign("<!DOCTYPE project [<!ENTITY m SYSTEM \"" + files.text.toUtf8() + "\">]>\n", "&m;")},
        {"external entity, http",
         hostileDesign("<!DOCTYPE project [<!ENTITY m SYSTEM \"" + net + "/m.txt\">]>\n", "&m;")},
        {"external entity, ftp",
         hostileDesign("<!DOCTYPE project [<!ENTITY m SYSTEM \"" + ftp + "/m.txt\">]>\n", "&m;")},
        {"external entity with a public id, http",
         hostileDesign("<!DOCTYPE project [<!ENTITY m PUBLIC \"-//T//M\" \"" + net + "/m.txt\">]>\n", "&m;")},
        {"external parameter entity, file",
         hostileDesign("<!DOCTYPE project [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]>\n", "&m;")},
        {"external parameter entity, http",
         hostileDesign("<!DOCTYPE project [<!ENTITY % p SYSTEM \"" + net + "/p.dtd\"> %p;]>\n", "x")},
        {"external DTD, file", hostileDesign("<!DOCTYPE project SYSTEM \"" + dtd + "\">\n", "&m;")},
        {"external DTD default attribute, file",
         hostileDesign("<!DOCTYPE project SYSTEM \"" + dtd + "\">\n", "KX20", "<mixer2>")},
        {"external DTD, http", hostileDesign("<!DOCTYPE project SYSTEM \"" + net + "/d.dtd\">\n", "KX20")},
        {"external DTD with a public id, http",
         hostileDesign("<!DOCTYPE project PUBLIC \"-//T//D\" \"" + net + "/d.dtd\">\n", "KX20")},
        {"XInclude of a file as text",
         hostileDesign("", "<xi:include href=\"" + text + "\" parse=\"text\"/>", "<mixer2 name=\"M1\">", xi)},
        {"XInclude of a file as XML",
         hostileDesign("", "<xi:include href=\"" + project + "\" parse=\"xml\"/>", "<mixer2 name=\"M1\">", xi)},
        {"XInclude over http",
         hostileDesign("", "<xi:include href=\"" + net + "/x.xml\" parse=\"text\"/>", "<mixer2 name=\"M1\">", xi)},
        {"stylesheet processing instruction, file",
         hostileDesign("<?xml-stylesheet type=\"text/xsl\" href=\"" + stylesheet + "\"?>\n", "KX20")},
        {"stylesheet processing instruction, http",
         hostileDesign("<?xml-stylesheet type=\"text/xsl\" href=\"" + net + "/s.xsl\"?>\n", "KX20")},
        {"the document as a stylesheet, document() on a file",
         hostileDesign("", "<xsl:copy-of select=\"document('" + project + "')\"/>", "<mixer2 name=\"M1\">", xsl)},
        {"the document as a stylesheet, document() over http",
         hostileDesign("", "<xsl:copy-of select=\"document('" + net + "/x.xml')\"/>", "<mixer2 name=\"M1\">", xsl)},
    };
}
