#pragma once

#include <QString>

class ElemModel;

// "Save To Disk": the whole design as a project file.
//
// The file is written through a temporary file beside it that replaces the
// old file only once the whole text has been written and flushed, so a
// failed or interrupted write (disk full, file size limit, power loss) leaves
// the previous file as it was.
class DesignFile
{
public:
    enum class Status { Ok, NoFileName, CannotOpen, WriteFailed };

    struct Result {
        Status status = Status::Ok;
        // The message to show; empty on success.
        QString message;
        bool ok() const { return status == Status::Ok; }
    };

    // Writes the design's project text (live values as user parameters) to
    // path, no extension added. On success every live value of the design
    // becomes its saved value; on failure the design is unchanged.
    static Result save(ElemModel *design, const QString &path);

    // The name a save dialog's answer stands for: "name" without any suffix
    // gets ".pf3", so that the load dialog lists the file; a name with a
    // suffix, a folder, or no name is taken as it is.
    static QString withDefaultSuffix(const QString &path);
};
