#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens a file the user named for reading, without ever waiting: a path
// beginning with ":/" names a built-in resource; any other path (also one
// beginning with ':', which QFile alone would take for a resource) a file,
// which must be a regular file. A FIFO without a writer, a device or a
// directory is refused instead of blocking or reading without end. On
// failure `error` says why and `file` stays closed.
inline bool openRegularFile(const QString &path, QFile *file, QString *error)
{
    if (path.startsWith(QLatin1String(":/"))) {
        file->setFileName(path);
        if (file->open(QIODevice::ReadOnly))
            return true;
        *error = file->errorString();
        return false;
    }
    // Non-blocking, so that opening a FIFO returns at once; the check of the
    // type is made on what was opened, not on the name.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file->errorString();
        return false;
    }
    return true;
}
