#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Registers the built-in resources of the model library (the four default
// designs and the conversion stylesheet under ":/qrc_resources/"). They are
// compiled into a static library, so they must be registered explicitly before
// the first QFile access. Safe to call any number of times; the converter
// calls it itself.
void initDesignResources();

// Outcome of one conversion. On success `text` is the converted project
// document: ASCII only (characters beyond ASCII as character references), no
// XML declaration, ending with a line feed. On failure `text` is empty and
// `error` says why (for a log or a detail text; the user-facing message is the
// caller's).
struct ConversionResult {
    bool ok = false;
    // convertFile: the file could not be opened (missing, unreadable, or not
    // a regular file), as opposed to a document that does not convert.
    bool cannotOpen = false;
    QByteArray text;
    QString error;
    // On failure, what was wrong in the reader's words and, when the XML
    // parser knows, where in the document (line and column from 1; 0: unknown).
    QString problem;
    int line = 0;
    int column = 0;
};

// Applies the conversion stylesheet ":/qrc_resources/syncFormat.xsl" to a
// design text. A design of the earlier format (box EQ and limiter elements at
// the top level, no optiongroup) gets an option group of two options holding
// copies of them; a design in the current format keeps all its top-level
// elements as they are, one per line.
//
// Input is untrusted (files, the amplifier's EEPROM). The conversion never
// touches the file system or the network on the document's behalf: no DTD or
// external entity is loaded, a document that declares entities or has an
// element with very many attributes is refused before it is parsed
// (DocumentScan), and the stylesheet may not read or write files or the
// network. Anything that is not a well-formed document
// whose root element is `project`, or is larger than MaxDocumentBytes, gives
// a failure. libxml2/libxslt messages are captured into `error`, never printed.
//
// Conversions are serialised internally (one at a time per process), because
// the entity loader and error handlers they swap are process-global.
class DesignConverter
{
public:
    // Far above any real design (about 45 kB); bounds memory and time on bad input.
    static constexpr qint64 MaxDocumentBytes = 8 * 1024 * 1024;

    static const char *const StylesheetResource; // ":/qrc_resources/syncFormat.xsl"

    // Converts the document held in `document` (encoding as declared, UTF-8 by
    // default; a document that is not valid UTF-8 and declares nothing is read
    // as Latin-1, which is how the project writer stores 8-bit text).
    static ConversionResult convertText(const QByteArray &document);

    // Converts the document at `path`: a path beginning with ":/" names a
    // built-in resource, any other path a file (also one whose name begins
    // with ':'). Only a regular file is read, and opening never waits (a FIFO
    // or a device is refused); only the document itself is read, its location
    // is not made available to the stylesheet.
    static ConversionResult convertFile(const QString &path);

    // Applies `stylesheet` (XSLT text) to `document` under the same lock-down
    // and checks as convertText, compiling the stylesheet for this call only.
    // For checking the lock-down with stylesheets that try to escape it.
    static ConversionResult convertTextWith(const QByteArray &stylesheet, const QByteArray &document);
};
