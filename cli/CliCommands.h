#pragma once

#include <QStringList>
#include <cstdio>

// The commands of tamsu-cli. Each takes the arguments after the command name
// and returns the process exit status: 0 success, 1 failure (the window's
// message on stderr), 2 usage error. Output formats are read by scripts and
// tests: keep them exact.
namespace CliCommands {

int run(const QStringList &args, FILE *out, FILE *err);

} // namespace CliCommands
