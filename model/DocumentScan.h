#pragma once

#include <QByteArray>
#include <QString>

// A linear pass over an untrusted XML document before any parser sees it,
// refusing the two shapes that make a parser's work grow faster than the
// document: entity declarations (an entity used in many attribute values is
// expanded in full at every use) and start tags with very many attributes
// (the parser checks each attribute against every earlier one).
//
// Project documents declare no entities and carry at most a few attributes
// per element, so both limits are far from anything real. The pass reads the
// document in the code units of its encoding: UTF-8 and other ASCII-based
// encodings byte by byte, UTF-16 (with a byte-order mark, or recognised by
// its first character '<') unit by unit; a document in any other encoding
// (UCS-4, EBCDIC) is refused.
namespace DocumentScan {

// More attributes than this on one element refuse the document.
constexpr int MaxAttributesPerElement = 256;

struct Result {
    bool ok = true;
    // Why the document is refused; empty when it is not.
    QString reason;
};

Result check(const QByteArray &document);

} // namespace DocumentScan
