#pragma once

#include <QByteArray>
#include <QString>

// A linear pass over an untrusted XML document before any parser sees it,
// refusing the two shapes that make a parser's work grow faster than the
// document: entity declarations (an entity used in many attribute values is
// expanded in full at every use) and start tags with very many attributes
// (the parser checks each attribute against every earlier one), and more
// elements than any design has (each costs memory in every step of a read).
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
// More elements than this refuse the document: a real design has about two
// thousand, and every element costs the parser, the stylesheet and the
// reader a few kilobytes, which this keeps well inside the memory a read may take.
constexpr int MaxElements = 50000;
// The same for attributes in the whole document (a real design has a few
// hundred).
constexpr int MaxAttributes = 50000;

struct Result {
    bool ok = true;
    // Why the document is refused; empty when it is not.
    QString reason;
};

Result check(const QByteArray &document);

} // namespace DocumentScan
