#pragma once

#include <string>
#include <vector>

// Decides whether one line of a curve file is a point and reads its frequency
// and level, by the rules written at the top of CurveFileParser.h.
//
// The comma-or-white-space grammar is ambiguous where commas sit between
// digits; the choice among the readings is made position by position from
// precomputed tables, so a line costs time linear in its length whatever it
// holds (no backtracking). The tables are kept between calls: one matcher
// serves a whole file without allocating per line.
class CurveLineMatcher
{
public:
    // Longest line looked at, in bytes (terminator included, quotes not
    // counted). Real data lines are a few dozen bytes.
    static constexpr int MaxLineLength = 4096;

    // line: the bytes of one line with double quotes already dropped, its
    // terminator (LF, FF or CR) included; without one, the end of the line
    // stands for it. A line longer than MaxLineLength is no point.
    // True with *freq (Hz) and *level (dB) when the line is a point.
    bool match(const char *line, int length, double *freq, double *level);

private:
    bool matchCommaLine(double *freq, double *level);
    bool matchSemicolonLine(double *freq, double *level);

    int numberTail(int runEnd) const;
    bool isGrouped(int p, int c) const;
    bool tailIsNumber(int start) const;
    bool restAfterLevel(int levelEnd, bool commaKind) const;
    int levelEndFrom(int start, bool commaKind) const;
    int semicolonNumberEnd(int start, bool decimalComma) const;
    int semicolonSeparatorEnd(int numberEnd) const;
    double convert(int begin, int end, bool decimalComma);

    // m_s[0..m_n) is the line with its terminator, m_s[m_n] a 0 sentinel.
    std::vector<unsigned char> m_s;
    int m_n = 0;
    // For every position i in 0..m_n: the first position >= i that is not
    // white space / not a digit or comma / not a digit; the first digit and
    // the first comma at or after i; the last comma at or before i (-1).
    std::vector<int> m_spaceEnd;
    std::vector<int> m_runEnd;
    std::vector<int> m_digitEnd;
    std::vector<int> m_nextDigit;
    std::vector<int> m_nextComma;
    std::vector<int> m_prevComma;
    // At a comma: the first comma of the chain of commas 4 apart, with 3
    // digits between links, that ends here.
    std::vector<int> m_groupChainStart;
    // At a comma, per kind of the separator before the level (0 white space,
    // 1 comma): the furthest link of the chain starting there at which a
    // level may be cut, or -1.
    std::vector<int> m_lastCut[2];
    std::string m_number;
};
