#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class ElemModel;

// The first steps of every load, shared by the window and the command-line
// tool: reading a design text from a file or built-in resource through the
// conversion stylesheet, and parsing a design text into a new model with the
// version check. Each failure comes with the message the user is shown.
class DesignLoader
{
public:
    // The newest settings format this program understands.
    static constexpr double SupportedConfigVersion = 1.3;

    enum class Status { Ok, CannotOpen, ConversionFailed, ParseFailed, VersionConflict };

    // detail: for a design that cannot be read, what was wrong and, when the
    // reader knows, where ("line 4, column 9: ..."); empty otherwise.
    struct Text {
        Status status = Status::Ok;
        QString message;
        QString detail;
        QByteArray text;
    };

    struct Design {
        Status status = Status::Ok;
        QString message;
        QString detail;
        std::unique_ptr<ElemModel> model;
    };

    // A path beginning with ":/" names a built-in resource.
    static Text readDesignText(const QString &path);

    // A built-in design as the conversion stylesheet leaves it, worked out
    // when the program was built (ConvertedDesigns in the session layer).
    struct Preconverted {
        const char *path;
        const char *text;
        int size;
    };
    // readDesignText takes these texts for their resource paths instead of
    // converting again. The array must outlive every later read.
    static void setPreconverted(const Preconverted *texts, int count);

    // Parses a design text into a new model and refuses a settings format
    // newer than SupportedConfigVersion (with the plain-text or rich-text
    // form of the version conflict). Nothing is adapted to an amplifier.
    static Design parseDesign(const QByteArray &text, bool richText = true);

    // Both steps.
    static Design loadDesign(const QString &path, bool richText = true);
};
