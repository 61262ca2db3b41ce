#pragma once

#include <QStringList>
#include <cstdio>

// tamsu-cli autoeq DESIGN --bank NAME --measured FILE --target FILE [--from HZ] [--to HZ]
//                  [--max-boost DB] [--stages N] [--target-level DB] -o OUT.pf3
// Fits the PEQ stages of one output's user EQ bank (SUEQ, LUEQ or RUEQ) so
// that the measured curve, taken as measured with DESIGN's EQ, comes to the
// target; writes OUT with only that bank changed. Prints one line per stage
// set, "stage K: PEQ FREQ Hz GAIN dB Q Q", then
// "rms before X dB, after Y dB, FROM-TO Hz, level L dB".
// Returns 0, 1 (one message on err) or 2 (usage).
int autoEqCommand(const QStringList &args, FILE *out, FILE *err);
