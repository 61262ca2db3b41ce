#pragma once

#include <QString>

class QFile;

// Opens a file the user named for reading, without ever waiting: a path
// beginning with ":/" names a built-in resource; any other path (also one
// beginning with ':', which QFile alone would take for a resource) a file,
// which must be a regular file. A FIFO without a writer, a device or a
// directory is refused instead of blocking or reading without end. On
// failure `error` says why and `file` stays closed.
bool openRegularFile(const QString &path, QFile *file, QString *error);
