#include "DesignLoader.h"

#include "DesignConverter.h"
#include "ElemModel.h"
#include "Messages.h"
#include "ProjectReader.h"

#include <new>

namespace {

QString conversionDetail(const ConversionResult &converted)
{
    if (converted.line > 0)
        return QStringLiteral("line %1, column %2: %3")
            .arg(converted.line)
            .arg(converted.column)
            .arg(converted.problem);
    return converted.problem;
}

const DesignLoader::Preconverted *preconvertedTexts = nullptr;
int preconvertedCount = 0;

} // namespace

void DesignLoader::setPreconverted(const Preconverted *texts, int count)
{
    preconvertedTexts = texts;
    preconvertedCount = count;
}

DesignLoader::Text DesignLoader::readDesignText(const QString &path)
{
    Text out;
    for (int i = 0; i < preconvertedCount; ++i) {
        if (path == QLatin1String(preconvertedTexts[i].path)) {
            out.text = QByteArray(preconvertedTexts[i].text, preconvertedTexts[i].size);
            return out;
        }
    }
    initDesignResources();
    ConversionResult converted = DesignConverter::convertFile(path);
    if (converted.cannotOpen) {
        out.status = Status::CannotOpen;
        out.message = QLatin1String(Messages::ErrorOpeningFile);
        return out;
    }
    if (!converted.ok) {
        // The stylesheet is built in; what fails here is the document, which
        // the window reports as a design it cannot read.
        out.status = Status::ConversionFailed;
        out.message = QLatin1String(Messages::FailedReadingConfiguration);
        out.detail = conversionDetail(converted);
        return out;
    }
    out.text = converted.text;
    return out;
}

DesignLoader::Design DesignLoader::parseDesign(const QByteArray &text, bool richText)
{
    Design out;
    auto model = std::make_unique<ElemModel>();
    bool read = false;
    QString problem;
    try {
        ProjectReader reader;
        read = reader.read(text, model.get());
        if (!read)
            problem = reader.errorString();
    } catch (const std::bad_alloc &) {
        // A design too large for the memory there is reads like any unreadable one.
        read = false;
        problem = QStringLiteral("not enough memory to read the design");
    }
    if (!read) {
        out.status = Status::ParseFailed;
        out.message = QLatin1String(Messages::FailedReadingConfiguration);
        out.detail = problem;
        return out;
    }
    if (model->system()->configVersion() > SupportedConfigVersion) {
        out.status = Status::VersionConflict;
        const QString headline = QLatin1String(Messages::LoadVersionConflictHeadline);
        out.message = richText ? Messages::versionConflictRichText(headline)
                               : Messages::versionConflictPlainText(headline);
        return out;
    }
    out.model = std::move(model);
    return out;
}

DesignLoader::Design DesignLoader::loadDesign(const QString &path, bool richText)
{
    Text text = readDesignText(path);
    if (text.status != Status::Ok) {
        Design out;
        out.status = text.status;
        out.message = text.message;
        out.detail = text.detail;
        return out;
    }
    return parseDesign(text.text, richText);
}
