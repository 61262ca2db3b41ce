#pragma once

#include <QString>
#include <QStringRef>
#include <cstdint>
#include <functional>

// Text forms of the project document. Numbers are always written and read in
// the C locale ("." as decimal point, no grouping), whatever the user's locale.
namespace ProjectText {

// Fixed-point with exactly `decimals` digits after the point, rounded.
QString fixed(double value, int decimals);
// Upper-case hexadecimal without leading zeros ("6F", "C8", "0").
QString hex8(uint8_t value);
// Exactly four upper-case hexadecimal digits ("0014", "014F").
QString hex16(uint16_t value);
QString boolText(bool value);
// Escapes the characters XML reserves, the white space that attribute
// normalisation would otherwise turn into plain spaces, and every character
// beyond ASCII (as a numeric character reference), so that the document is
// plain ASCII whatever the names hold.
QString escape(const QString &text);

// Appends `indent` spaces, <tag>value</tag> and a line feed.
void appendLine(QString &out, int indent, const char *tag, const QString &value);
// Appends the user_parameters block (live values) and the factory_defaults
// block (factory values), `indent` spaces deep; `write` appends the parameter
// lines of the slot it is given.
void appendParameterBlocks(QString &out, int indent, const std::function<void(QString &, int)> &write);

// A decimal floating point number; text that does not parse, or that is not a
// finite number, gives 0.
double toDouble(const QString &text);
// A decimal integer; text that does not parse (or does not fit) gives 0.
int32_t toInt(const QString &text);
// Hexadecimal, keeping only the low `bits` bits; text that does not parse gives 0.
uint32_t toHex(const QString &text, int bits);
// True exactly when the text is "true".
bool isTrue(const QString &text);

} // namespace ProjectText
