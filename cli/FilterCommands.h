#pragma once

#include <QStringList>
#include <cstdio>

// tamsu-cli filters import DESIGN FILTERS --bank NAME [--channel CH] -o OUT.pf3
//   Reads DESIGN as "Load From Disk" does, imports the filter text FILTERS
//   into its bank NAME (FilterTransfer) and writes the design to OUT. Prints
//   one line per line of FILTERS that holds a filter, a preamp or a channel:
//   "line N: STATUS: DETAIL", STATUS one of exact, approximated, clamped,
//   dropped, ignored; the DETAIL of approximated and clamped ends in
//   "max deviation X dB".
// tamsu-cli filters export DESIGN --bank NAME [--format rew|apo]
//   Prints the bank as filter text: the filter-settings export (rew, the
//   default) or the equaliser's configuration text (apo).
// Returns 0, 1 (one message on err: a design, a filter file or a bank that
// cannot be used, an output that cannot be written) or 2 (usage).
int filtersCommand(const QStringList &args, FILE *out, FILE *err);
