#include "CurveLineMatcher.h"

#include <QByteArray>

#include <cstring>

// Grammar of a comma line (white space \s as QChar::isSpace on ISO 8859-1):
//   \s* N1 SEP1 N2 ( SEP2 N3 | \s* | \s*,\s* ) $        SEP = \s+ | \s*,\s*
//   N = [-+]? G (\.\d*)? ([Ee][+-]?\d+)?               G = \d+ | \d{1,3}(,\d{3})+
// with SEP1 and SEP2 of the same kind (both with a comma or both without).
// This is the expression
//   \s*N(\s+|\s*,\s*)N(\s+|\s*,\s*)N?\s*     N = [-+]?[\d,]+(\.\d*)?([Ee][+-]?\d+)?
// restricted to readings that make sense: there a comma inside a number may
// sit anywhere, so "100,-3,45" would be read as a level of -345 dB and "20,,"
// as 0 dB, and a decimal-comma line "20\t-3,2" as -3 dB with a phase of 2.
//
// Where commas leave several readings, the one chosen has the longest N1,
// then the longest SEP1, then the longest N2, each given the ones before:
// the reading the regular-expression engine of the toolkit (QRegExp, which
// prefers the leftmost longest captures in order) picks for the expression
// above. Whenever that engine's reading obeys the restrictions, this one is
// the same.
//
// Given where the [\d,]+ run of a number stops, the rest of the number is
// fixed: a '.' or an exponent that fits must be taken, because nothing after
// a number may start with them. The only freedom is to stop a run before one
// of its commas and let that comma be the separator. Tables over the line
// answer each "can the rest follow from here" in constant time, so a line
// costs time linear in its length.

namespace {

bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0;
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isTerminator(unsigned char c)
{
    return c == '\n' || c == '\f' || c == '\r';
}

bool isSign(unsigned char c)
{
    return c == '+' || c == '-';
}

} // namespace

bool CurveLineMatcher::match(const char *line, int length, double *freq, double *level)
{
    if (!line || length <= 0 || length > MaxLineLength)
        return false;

    m_s.assign(reinterpret_cast<const unsigned char *>(line), reinterpret_cast<const unsigned char *>(line) + length);
    if (!isTerminator(m_s.back()))
        m_s.push_back('\n');
    m_n = int(m_s.size());
    m_s.push_back(0);

    const size_t tableSize = size_t(m_n) + 1;
    if (m_spaceEnd.size() < tableSize) {
        m_spaceEnd.resize(tableSize);
        m_runEnd.resize(tableSize);
        m_digitEnd.resize(tableSize);
        m_nextDigit.resize(tableSize);
        m_nextComma.resize(tableSize);
        m_prevComma.resize(tableSize);
        m_groupChainStart.resize(tableSize);
        m_lastCut[0].resize(tableSize);
        m_lastCut[1].resize(tableSize);
    }
    const int n = m_n;
    m_spaceEnd[n] = m_runEnd[n] = m_digitEnd[n] = m_nextDigit[n] = m_nextComma[n] = n;
    for (int i = n - 1; i >= 0; --i) {
        const unsigned char c = m_s[i];
        const bool digit = isDigit(c);
        m_spaceEnd[i] = isSpace(c) ? m_spaceEnd[i + 1] : i;
        m_runEnd[i] = (digit || c == ',') ? m_runEnd[i + 1] : i;
        m_digitEnd[i] = digit ? m_digitEnd[i + 1] : i;
        m_nextDigit[i] = digit ? i : m_nextDigit[i + 1];
        m_nextComma[i] = c == ',' ? i : m_nextComma[i + 1];
    }
    int previous = -1;
    for (int i = 0; i < n; ++i) {
        if (m_s[i] == ',') {
            previous = i;
            m_groupChainStart[i] = (i >= 4 && m_s[i - 4] == ',' && m_digitEnd[i - 3] >= i) ? m_groupChainStart[i - 4]
                                                                                           : i;
        }
        m_prevComma[i] = previous;
    }

    double f = 0.0;
    double l = 0.0;
    const bool ok = std::memchr(m_s.data(), ';', size_t(n)) ? matchSemicolonLine(&f, &l) : matchCommaLine(&f, &l);
    if (ok) {
        *freq = f;
        *level = l;
    }
    return ok;
}

// End of a number whose [\d,]+ run stops at runEnd: the fraction and the
// exponent that follow, when present.
int CurveLineMatcher::numberTail(int runEnd) const
{
    int y = runEnd;
    if (m_s[y] == '.')
        y = m_digitEnd[y + 1];
    if (m_s[y] == 'E' || m_s[y] == 'e') {
        int z = y + 1;
        if (isSign(m_s[z]))
            ++z;
        if (m_digitEnd[z] > z)
            y = m_digitEnd[z];
    }
    return y;
}

// Whether m_s[p..c), part of one run of digits and commas, is G: digits, or
// digit groups of 1 to 3 then 3 digits separated by commas.
bool CurveLineMatcher::isGrouped(int p, int c) const
{
    if (c <= p)
        return false;
    const int lastComma = m_prevComma[c - 1];
    if (lastComma < p)
        return true;
    const int firstComma = m_nextComma[p];
    const int lead = firstComma - p;
    return lead >= 1 && lead <= 3 && c - lastComma == 4 && m_groupChainStart[lastComma] <= firstComma;
}

// Whether the line from start is one number N and white space up to its end.
bool CurveLineMatcher::tailIsNumber(int start) const
{
    int p = start;
    if (isSign(m_s[p]))
        ++p;
    const int x = m_runEnd[p];
    return isGrouped(p, x) && m_spaceEnd[numberTail(x)] == m_n;
}

// Whether the end of the line can follow a level that ends at levelEnd, the
// separator before the level having had a comma (commaKind) or not.
bool CurveLineMatcher::restAfterLevel(int levelEnd, bool commaKind) const
{
    const int w = m_spaceEnd[levelEnd];
    if (w == m_n)
        return true; // white space to the end (the terminator at least)
    if (m_s[w] == ',') {
        const int r = m_spaceEnd[w + 1];
        return r == m_n || (commaKind && tailIsNumber(r));
    }
    return !commaKind && w > levelEnd && tailIsNumber(w);
}

// The longest level starting at start that the rest of the line can follow,
// after a separator of the given kind; its end, or -1.
int CurveLineMatcher::levelEndFrom(int start, bool commaKind) const
{
    int p = start;
    if (isSign(m_s[p]))
        ++p;
    const int x = m_runEnd[p];
    if (x == p)
        return -1;
    if (isGrouped(p, x)) {
        const int end = numberTail(x);
        if (restAfterLevel(end, commaKind))
            return end;
    }
    // Cut before a comma of the run. The part before the cut must be G: all
    // digits up to the first comma, or whole groups along the chain of commas
    // 4 apart that starts there, if the lead group is short enough.
    const int firstComma = m_nextComma[p];
    if (firstComma >= x || firstComma == p)
        return -1;
    if (firstComma - p <= 3)
        return m_lastCut[commaKind][firstComma];
    return restAfterLevel(firstComma, commaKind) ? firstComma : -1;
}

bool CurveLineMatcher::matchCommaLine(double *freq, double *level)
{
    // For every comma i: the last comma j of the chain i, i+4, i+8, ... (3
    // digits between links) with a valid end of line after a level cut at j.
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<int> &lastCut = m_lastCut[kind];
        for (int i = m_n - 1; i >= 0; --i) {
            if (m_s[i] != ',')
                continue;
            const bool linked = i + 4 < m_n && m_s[i + 4] == ',' && m_digitEnd[i + 1] >= i + 4;
            if (linked && lastCut[i + 4] >= 0)
                lastCut[i] = lastCut[i + 4];
            else
                lastCut[i] = restAfterLevel(i, kind == 1) ? i : -1;
        }
    }

    const int freqStart = m_spaceEnd[0];
    int p = freqStart;
    if (isSign(m_s[p]))
        ++p;
    const int x = m_runEnd[p];
    if (x == p)
        return false;

    // Separator and level after a frequency ending at e: the longer
    // separator (through a comma) first.
    int levelStart = -1;
    int levelEnd = -1;
    auto separatorAndLevel = [&](int e) {
        const int w = m_spaceEnd[e];
        if (m_s[w] == ',') {
            const int r = m_spaceEnd[w + 1];
            const int end = levelEndFrom(r, true);
            if (end >= 0) {
                levelStart = r;
                levelEnd = end;
                return true;
            }
        }
        if (w > e) {
            const int end = levelEndFrom(w, false);
            if (end >= 0) {
                levelStart = w;
                levelEnd = end;
                return true;
            }
        }
        return false;
    };

    int freqEnd = -1;
    if (isGrouped(p, x) && separatorAndLevel(numberTail(x))) {
        freqEnd = numberTail(x);
    } else {
        for (int c = m_prevComma[x - 1]; c > p; c = m_prevComma[c - 1]) {
            if (isGrouped(p, c) && separatorAndLevel(c)) {
                freqEnd = c;
                break;
            }
        }
    }
    if (freqEnd < 0)
        return false;

    *freq = convert(freqStart, freqEnd, false);
    *level = convert(levelStart, levelEnd, false);
    return true;
}

// End of a number of a ';' line; -1 if none starts here. A number with more
// than one comma, or any comma in a line with a '.', must be grouped (G).
int CurveLineMatcher::semicolonNumberEnd(int start, bool decimalComma) const
{
    int p = start;
    if (isSign(m_s[p]))
        ++p;
    const int x = m_runEnd[p];
    if (x == p)
        return -1;
    const int firstComma = m_nextComma[p];
    const bool oneComma = firstComma < x && m_prevComma[x - 1] == firstComma;
    if (decimalComma && oneComma) {
        if (m_nextDigit[p] >= x && !(m_s[x] == '.' && isDigit(m_s[x + 1])))
            return -1;
    } else if (!isGrouped(p, x)) {
        return -1;
    }
    return numberTail(x);
}

// Where the next field starts after a number of a ';' line: past white space,
// or past \s*;\s*; -1 when neither follows.
int CurveLineMatcher::semicolonSeparatorEnd(int numberEnd) const
{
    const int w = m_spaceEnd[numberEnd];
    if (m_s[w] == ';')
        return m_spaceEnd[w + 1];
    return w > numberEnd ? w : -1;
}

bool CurveLineMatcher::matchSemicolonLine(double *freq, double *level)
{
    // Exports that separate columns with ';' mostly come from locales that
    // write a decimal comma; a '.' anywhere in the line says otherwise.
    const bool decimalComma = std::memchr(m_s.data(), '.', size_t(m_n)) == nullptr;

    const int b1 = m_spaceEnd[0];
    const int e1 = semicolonNumberEnd(b1, decimalComma);
    if (e1 < 0)
        return false;
    const int b2 = semicolonSeparatorEnd(e1);
    if (b2 < 0)
        return false;
    const int e2 = semicolonNumberEnd(b2, decimalComma);
    if (e2 < 0)
        return false;
    const int b3 = semicolonSeparatorEnd(e2);
    if (b3 < 0)
        return false;
    if (b3 != m_n) {
        const int e3 = semicolonNumberEnd(b3, decimalComma);
        if (e3 < 0)
            return false;
        int t = m_spaceEnd[e3];
        if (m_s[t] == ';')
            t = m_spaceEnd[t + 1];
        if (t != m_n)
            return false;
    }

    *freq = convert(b1, e1, decimalComma);
    *level = convert(b2, e2, decimalComma);
    return true;
}

// The number in m_s[begin..end) as a double. Commas are dropped, except that
// with decimalComma a single comma is the decimal point. An overflow gives
// an infinity (refused by the range checks), an underflow 0.
double CurveLineMatcher::convert(int begin, int end, bool decimalComma)
{
    int commas = 0;
    for (int i = begin; i < end; ++i)
        commas += m_s[i] == ',';
    const bool commaIsPoint = decimalComma && commas == 1;

    m_number.clear();
    for (int i = begin; i < end; ++i) {
        const char c = char(m_s[i]);
        if (c != ',')
            m_number.push_back(c);
        else if (commaIsPoint)
            m_number.push_back('.');
    }
    bool ok = false;
    return QByteArray::fromRawData(m_number.data(), int(m_number.size())).toDouble(&ok);
}
