// Build step: runs the built-in designs through the conversion stylesheet once,
// when the program is built, and writes them as a C++ source that hands the
// results to DesignLoader at start. Loading a built-in design (every start, a
// new design, a revert to factory, a connection's model overlay) then skips
// the transform.
//
// Usage: tamsu-convert-designs OUTPUT.cpp RESOURCE_DIR NAME...
// Each NAME is a design file in RESOURCE_DIR, known to the program as
// ":/qrc_resources/NAME".
#include "DesignConverter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

QByteArray byteList(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 5);
    for (int i = 0; i < bytes.size(); ++i) {
        out += QByteArray::number(static_cast<unsigned char>(bytes.at(i)));
        out += (i % 24 == 23) ? ",\n" : ",";
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp RESOURCE_DIR NAME...\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString dir = QString::fromLocal8Bit(argv[2]);

    QByteArray arrays;
    QByteArray table;
    for (int i = 3; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const ConversionResult converted = DesignConverter::convertFile(dir + QLatin1Char('/') + name);
        if (!converted.ok) {
            std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(converted.error));
            return 1;
        }
        const QByteArray id = "design" + QByteArray::number(i - 3);
        arrays += "const char " + id + "[] = {\n" + byteList(converted.text) + "};\n";
        table += "    {\":/qrc_resources/" + name.toLatin1() + "\", " + id + ", "
            + QByteArray::number(converted.text.size()) + "},\n";
    }

    QByteArray source = "// Generated when the program is built: the built-in designs as the conversion\n"
                        "// stylesheet leaves them. Do not edit.\n"
                        "#include \"ConvertedDesigns.h\"\n"
                        "#include \"DesignLoader.h\"\n\n"
                        "namespace {\n"
        + arrays
        + "} // namespace\n\n"
          "void ConvertedDesigns::install()\n{\n"
          "    static const DesignLoader::Preconverted texts[] = {\n"
        + table
        + "    };\n"
          "    DesignLoader::setPreconverted(texts, sizeof texts / sizeof texts[0]);\n"
          "}\n";

    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
