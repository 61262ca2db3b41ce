#include "DesignFile.h"

#include "ElemModel.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

const char *const NoFileNameMessage = "ERROR! No filename specified.";
const char *const CannotOpenMessage = "ERROR! Could not open file for writing. Please try again...";
const char *const WriteFailedMessage = "ERROR! Write file to disk failed. Please try again...";

DesignFile::Result failure(DesignFile::Status status, const char *message)
{
    DesignFile::Result r;
    r.status = status;
    r.message = QLatin1String(message);
    return r;
}

} // namespace

DesignFile::Result DesignFile::save(ElemModel *design, const QString &path)
{
    if (path.isEmpty())
        return failure(Status::NoFileName, NoFileNameMessage);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return failure(Status::CannotOpen, CannotOpenMessage);

    // 8-bit text: the writer escapes everything beyond ASCII.
    const QByteArray text = design->toXmlBytes();
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return failure(Status::WriteFailed, WriteFailedMessage);
    }
    // commit() flushes, syncs and renames over the old file; if any of that
    // fails the temporary file is removed and the old file stays.
    if (!file.commit())
        return failure(Status::WriteFailed, WriteFailedMessage);

    design->commitAll();
    return Result();
}

QString DesignFile::withDefaultSuffix(const QString &path)
{
    const QFileInfo info(path);
    // A folder stays a folder, so that the save says it cannot write there.
    if (path.isEmpty() || !info.suffix().isEmpty() || path.endsWith(QLatin1Char('/')) || info.isDir())
        return path;
    return path + QStringLiteral(".pf3");
}
