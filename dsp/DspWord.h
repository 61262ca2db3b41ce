#pragma once

#include <QByteArray>
#include <cstdint>

// The DSP's number formats.
//
// A coefficient x is the 32-bit two's-complement integer trunc(x * 2^23),
// truncated toward zero: 1.0 is 0x00800000, -1.0 is 0xFF800000. A value whose
// scaled form does not fit in 32 bits saturates at the nearest end of the
// range; a value that is not a number gives 0.
int32_t dspWord(double x);

// Live frames carry words most significant byte first; stored records least
// significant byte first.
void appendWordBE(QByteArray &out, uint32_t word);
void appendWordLE(QByteArray &out, uint32_t word);

// Data-memory words are 48 bits: live as 8 bytes most significant first (the
// top 16 bits always 0), stored as 6 bytes least significant first.
void appendDataWordBE(QByteArray &out, uint64_t word);
void appendDataWordLE(QByteArray &out, uint64_t word);

// trunc(x) as a 32-bit integer, saturated; 0 for a value that is not a number.
int32_t truncToInt32(double x);
