#include "DesignConverter.h"
#include "DocumentScan.h"
#include "RegularFile.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTextCodec>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

// Q_INIT_RESOURCE declares the registration function at the point of use, so it
// must stay outside any namespace.
void initDesignResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(designs);
        return true;
    }();
    Q_UNUSED(registered);
}

const char *const DesignConverter::StylesheetResource = ":/qrc_resources/syncFormat.xsl";

namespace {

// NONET: no network access for anything the parser might fetch.
// NOENT: internal entities are substituted so that the result never carries an
// entity reference it does not declare; external ones are refused by the
// entity loader below. Never DTDLOAD, DTDVALID, XINCLUDE or HUGE: the external
// subset stays unread and libxml2's amplification and depth limits stay on.
constexpr int DocumentParseOptions = XML_PARSE_NONET | XML_PARSE_NOENT;
// The stylesheet and the result need no entity handling at all.
constexpr int PlainParseOptions = XML_PARSE_NONET;

// Messages from libxml2/libxslt for the conversion in progress; at most a few
// are kept, for the error text.
struct MessageSink {
    QStringList messages;

    void add(const QString &message)
    {
        const QString m = message.trimmed();
        if (!m.isEmpty() && messages.size() < 8)
            messages.append(m);
    }

    QString last() const { return messages.isEmpty() ? QString() : messages.constLast(); }

    // The first error of the document's parser that has a place in it.
    void locate(int atLine, int atColumn, const QString &message)
    {
        if (line > 0 || atLine <= 0)
            return;
        line = atLine;
        column = atColumn;
        located = message.trimmed();
    }
    void clearLocation()
    {
        line = 0;
        column = 0;
        located.clear();
    }
    int line = 0;
    int column = 0;
    QString located;
};

MessageSink *g_sink = nullptr;

void genericMessage(void *, const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (g_sink)
        g_sink->add(QString::fromLocal8Bit(buffer));
}

void structuredMessage(void *, xmlErrorPtr error)
{
    if (g_sink && error && error->message && error->level >= XML_ERR_ERROR) {
        g_sink->add(QString::fromLocal8Bit(error->message));
        if (error->domain == XML_FROM_PARSER || error->domain == XML_FROM_NAMESPACE)
            g_sink->locate(error->line, error->int2, QString::fromLocal8Bit(error->message));
    }
}

xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
}

// For the lifetime of one conversion: every libxml2/libxslt message goes to the
// sink instead of stderr, and no external entity, DTD or document can be
// loaded. Restores the previous handlers and loader afterwards.
class Lockdown
{
public:
    explicit Lockdown(MessageSink *sink)
        : m_genericError(xmlGenericError), m_genericContext(xmlGenericErrorContext),
          m_structuredError(xmlStructuredError), m_structuredContext(xmlStructuredErrorContext),
          m_xsltError(xsltGenericError), m_xsltContext(xsltGenericErrorContext),
          m_entityLoader(xmlGetExternalEntityLoader()), m_defaultPrefs(xsltGetDefaultSecurityPrefs())
    {
        xmlInitParser();
        g_sink = sink;
        xmlSetGenericErrorFunc(nullptr, genericMessage);
        xmlSetStructuredErrorFunc(nullptr, structuredMessage);
        xsltSetGenericErrorFunc(nullptr, genericMessage);
        xmlSetExternalEntityLoader(refuseExternalEntity);
        // xsl:include and xsl:import are checked against the default prefs while
        // a stylesheet is compiled.
        xsltSetDefaultSecurityPrefs(securityPrefs());
    }

    ~Lockdown()
    {
        xsltSetDefaultSecurityPrefs(m_defaultPrefs);
        xmlSetExternalEntityLoader(m_entityLoader);
        xsltSetGenericErrorFunc(m_xsltContext, m_xsltError);
        xmlSetStructuredErrorFunc(m_structuredContext, m_structuredError);
        xmlSetGenericErrorFunc(m_genericContext, m_genericError);
        g_sink = nullptr;
    }

    Lockdown(const Lockdown &) = delete;
    Lockdown &operator=(const Lockdown &) = delete;

    // No file read or write, no directory creation, no network in either
    // direction. Created once, kept for the life of the process.
    static xsltSecurityPrefsPtr securityPrefs()
    {
        static xsltSecurityPrefsPtr prefs = [] {
            xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
            xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
            xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
            xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
            xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
            xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
            return p;
        }();
        return prefs;
    }

private:
    xmlGenericErrorFunc m_genericError;
    void *m_genericContext;
    xmlStructuredErrorFunc m_structuredError;
    void *m_structuredContext;
    xmlGenericErrorFunc m_xsltError;
    void *m_xsltContext;
    xmlExternalEntityLoader m_entityLoader;
    xsltSecurityPrefsPtr m_defaultPrefs;
};

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct StyleFree {
    void operator()(xsltStylesheetPtr style) const { xsltFreeStylesheet(style); }
};
using StylePtr = std::unique_ptr<xsltStylesheet, StyleFree>;

// Guards the process-global libxml2 state that Lockdown swaps, and the cache.
QMutex &converterMutex()
{
    static QMutex mutex;
    return mutex;
}

// located: the sink's place is one in the document converted.
ConversionResult failure(const QString &reason, const MessageSink &sink, bool located = true)
{
    ConversionResult r;
    r.error = reason;
    if (located && sink.line > 0) {
        r.line = sink.line;
        r.column = sink.column;
        r.problem = sink.located;
    } else {
        r.problem = reason;
    }
    const QString detail = sink.last();
    if (!detail.isEmpty())
        r.error += QStringLiteral(": ") + detail;
    return r;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool hasByteOrderMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE");
}

DocPtr parse(const QByteArray &bytes, const char *encoding, int options)
{
    // No URL: the document has no location the stylesheet could resolve
    // relative references against.
    return DocPtr(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, encoding, options));
}

DocPtr parseDocument(const QByteArray &bytes)
{
    DocPtr doc = parse(bytes, nullptr, DocumentParseOptions);
    // The project writer stores 8-bit Latin-1 text without an encoding
    // declaration, which libxml2 would take for broken UTF-8.
    if (!doc && !hasByteOrderMark(bytes) && !isValidUtf8(bytes)) {
        // What is wrong is what the second reading finds.
        if (g_sink)
            g_sink->clearLocation();
        doc = parse(bytes, "ISO-8859-1", DocumentParseOptions);
    }
    return doc;
}

StylePtr compileStylesheet(const QByteArray &text)
{
    DocPtr doc = parse(text, nullptr, PlainParseOptions);
    if (!doc)
        return nullptr;
    // libxslt reports version="2.0" as "only 1.1 features are supported" and
    // runs in forwards-compatible mode; only `errors` means failure.
    xsltStylesheetPtr style = xsltParseStylesheetDoc(doc.get());
    if (!style)
        return nullptr; // the document is still ours
    doc.release();      // now owned by the stylesheet
    StylePtr owned(style);
    if (style->errors != 0)
        return nullptr;
    return owned;
}

// The built-in stylesheet, compiled on first use and kept for the process.
xsltStylesheetPtr builtinStylesheet(QString *error)
{
    static StylePtr cached;
    if (cached)
        return cached.get();
    initDesignResources();
    QFile file(QString::fromLatin1(DesignConverter::StylesheetResource));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("conversion stylesheet not available");
        return nullptr;
    }
    cached = compileStylesheet(file.readAll());
    if (!cached)
        *error = QStringLiteral("conversion stylesheet does not compile");
    return cached.get();
}

QByteArray serialise(xmlDocPtr result)
{
    QByteArray out;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return out;
    // ASCII: anything else becomes a character reference, so the text survives
    // the callers' 8-bit handling unchanged.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "ASCII", XML_SAVE_NO_DECL);
    if (save) {
        const long written = xmlSaveDoc(save, result);
        if (xmlSaveClose(save) >= 0 && written >= 0)
            out = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    }
    xmlBufferFree(buffer);
    return out;
}

// Caller holds the mutex and a Lockdown.
ConversionResult transform(xsltStylesheetPtr style, const QByteArray &document, MessageSink &sink)
{
    if (document.isEmpty())
        return failure(QStringLiteral("empty document"), sink);
    if (document.size() > DesignConverter::MaxDocumentBytes)
        return failure(QStringLiteral("document larger than %1 bytes").arg(DesignConverter::MaxDocumentBytes), sink);

    // Refused before the parser sees it: what would make its work grow faster
    // than the document.
    const DocumentScan::Result scan = DocumentScan::check(document);
    if (!scan.ok)
        return failure(scan.reason, sink);
    DocPtr doc = parseDocument(document);
    if (!doc)
        return failure(QStringLiteral("not a well-formed XML document"), sink);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!root || root->ns || xmlStrcmp(root->name, BAD_CAST "project") != 0)
        return failure(QStringLiteral("root element is not 'project'"), sink);

    xsltTransformContextPtr context = xsltNewTransformContext(style, doc.get());
    if (!context)
        return failure(QStringLiteral("cannot create the transformation"), sink);
    xsltSetCtxtSecurityPrefs(Lockdown::securityPrefs(), context);
    DocPtr result(xsltApplyStylesheetUser(style, doc.get(), nullptr, nullptr, nullptr, context));
    const bool stopped = context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED;
    xsltFreeTransformContext(context);
    if (!result || stopped)
        return failure(QStringLiteral("transformation failed"), sink);

    ConversionResult r;
    r.text = serialise(result.get());
    if (r.text.isEmpty())
        return failure(QStringLiteral("transformation gave no output"), sink);
    // The result must stand on its own: no DTD, so an entity reference that
    // slipped through (an undeclared one in a document with an external
    // subset) makes it unreadable here, and the conversion fails.
    if (!parse(r.text, nullptr, PlainParseOptions))
        return failure(QStringLiteral("transformation result is not well-formed"), sink, false);
    r.ok = true;
    return r;
}

// A document that needs more memory than there is is refused like any
// unreadable one, never ends the program.
ConversionResult guardedTransform(xsltStylesheetPtr style, const QByteArray &document, MessageSink &sink)
{
    try {
        return transform(style, document, sink);
    } catch (const std::bad_alloc &) {
        return failure(QStringLiteral("not enough memory to read the document"), sink);
    }
}

} // namespace

ConversionResult DesignConverter::convertText(const QByteArray &document)
{
    QMutexLocker lock(&converterMutex());
    MessageSink sink;
    Lockdown lockdown(&sink);
    QString error;
    xsltStylesheetPtr style = builtinStylesheet(&error);
    if (!style)
        return failure(error, sink);
    sink.messages.clear(); // compile-time remarks such as the version warning
    return guardedTransform(style, document, sink);
}

ConversionResult DesignConverter::convertTextWith(const QByteArray &stylesheet, const QByteArray &document)
{
    QMutexLocker lock(&converterMutex());
    MessageSink sink;
    Lockdown lockdown(&sink);
    StylePtr style = compileStylesheet(stylesheet);
    if (!style)
        return failure(QStringLiteral("stylesheet does not compile"), sink);
    sink.messages.clear();
    return guardedTransform(style.get(), document, sink);
}

ConversionResult DesignConverter::convertFile(const QString &path)
{
    initDesignResources();
    if (path.isEmpty()) {
        ConversionResult r;
        r.cannotOpen = true;
        r.error = QStringLiteral("no file name");
        return r;
    }
    QFile file;
    QString error;
    if (!openRegularFile(path, &file, &error)) {
        ConversionResult r;
        r.cannotOpen = true;
        r.error = QStringLiteral("cannot open %1: %2").arg(path, error);
        return r;
    }
    // Read at most one byte past the limit, so a device file or a huge file
    // cannot exhaust memory.
    const QByteArray bytes = file.read(MaxDocumentBytes + 1);
    if (bytes.size() > MaxDocumentBytes) {
        ConversionResult r;
        r.error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(MaxDocumentBytes);
        return r;
    }
    return convertText(bytes);
}
