#include "CliCommands.h"

#include "DesignLoader.h"
#include "ElemCrossover.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "FrequencyGrid.h"

#include <QVector>

#include <functional>
#include <map>

namespace CliCommands {
namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char *const Usage = "usage: tamsu-cli <command> [arguments]  (tamsu-cli --help lists the commands)\n";

const char *const Help =
    "usage: tamsu-cli <command> [arguments]\n"
    "\n"
    "FILE is read as the window's \"Load From Disk\" reads it: through the conversion\n"
    "stylesheet, then the project reader. A FILE beginning with \":/\" names a built-in\n"
    "design, e.g. :/qrc_resources/tamsu-kx20-default-config-1.3.pf3.\n"
    "\n"
    "commands:\n"
    "  check FILE            print model=, config_version=, options= and selection=,\n"
    "                        one line each\n"
    "  convert FILE          print the design as the program writes it\n"
    "  response FILE NAME... print freq_hz,level_db and 1000 lines f,level on the plot\n"
    "                        grid: the summed response in dB of the named filter banks\n"
    "                        (a crossover's name stands for its four sections; names\n"
    "                        are looked up in the design's filter banks, its crossovers,\n"
    "                        then the selected option's filter banks)\n"
    "  --help                show this text\n"
    "\n"
    "exit status: 0 success, 1 failure (message on stderr), 2 usage error\n";

struct Io {
    FILE *out;
    FILE *err;

    void print(const QByteArray &text) const { std::fwrite(text.constData(), 1, size_t(text.size()), out); }
    int fail(const QString &message) const
    {
        std::fprintf(err, "%s\n", message.toLocal8Bit().constData());
        return ExitFailure;
    }
    int usage() const
    {
        std::fputs(Usage, err);
        return ExitUsage;
    }
};

// Loads FILE as "Load From Disk" does, without an amplifier and outside
// developer mode; the version conflict is reported in plain text.
std::unique_ptr<ElemModel> load(const QString &path, const Io &io, int *status)
{
    DesignLoader::Design design = DesignLoader::loadDesign(path, false);
    if (!design.model)
        *status = io.fail(design.message);
    return std::move(design.model);
}

int check(const QStringList &args, const Io &io)
{
    if (args.size() != 1)
        return io.usage();
    int status = ExitOk;
    auto model = load(args.at(0), io, &status);
    if (!model)
        return status;
    const QString text = QStringLiteral("model=%1\nconfig_version=%2\noptions=%3\nselection=%4\n")
                             .arg(model->system()->model())
                             .arg(QString::number(model->system()->configVersion(), 'f', 2))
                             .arg(model->optiongroup()->optionCount())
                             .arg(model->optiongroup()->selection());
    io.print(text.toUtf8());
    return ExitOk;
}

int convert(const QStringList &args, const Io &io)
{
    if (args.size() != 1)
        return io.usage();
    int status = ExitOk;
    auto model = load(args.at(0), io, &status);
    if (!model)
        return status;
    io.print(model->toXmlBytes());
    return ExitOk;
}

ElemFilterBank *bankIn(ElemGroup *group, const QString &name)
{
    return static_cast<ElemFilterBank *>(group->at(group->indexOfName(name)));
}

// The stages a name stands for: a filter bank of the design, the sections of
// one of its crossovers, or a filter bank of the selected option.
ElemFilterBank *findBank(ElemModel *model, const QString &name)
{
    if (ElemFilterBank *bank = bankIn(model->filterbanks(), name))
        return bank;
    ElemGroup *xovers = model->crossovers();
    if (auto *xover = static_cast<ElemCrossover *>(xovers->at(xovers->indexOfName(name))))
        return xover->sections();
    if (ElemOption *option = model->optiongroup()->selectedOption())
        return bankIn(option->filterbanks(), name);
    return nullptr;
}

int response(const QStringList &args, const Io &io)
{
    if (args.size() < 2)
        return io.usage();
    int status = ExitOk;
    auto model = load(args.at(0), io, &status);
    if (!model)
        return status;

    QVector<ElemFilterBank *> banks;
    for (const QString &name : args.mid(1)) {
        ElemFilterBank *bank = findBank(model.get(), name);
        if (!bank)
            return io.fail(QStringLiteral("ERROR: No filter bank or crossover named \"%1\" in the design.").arg(name));
        banks << bank;
    }

    double freqs[PLOT_POINTS];
    double level[PLOT_POINTS] = {};
    fillPlotGrid(freqs);
    for (const ElemFilterBank *bank : qAsConst(banks)) {
        for (int i = 0; i < bank->filterCount(); ++i) {
            if (const Biquad *b = bank->filterAt(i)->biquad())
                b->addMagnitudeDb(freqs, level, PLOT_POINTS);
        }
    }

    std::fputs("freq_hz,level_db\n", io.out);
    for (int i = 0; i < PLOT_POINTS; ++i)
        std::fprintf(io.out, "%.17g,%.17g\n", freqs[i], level[i]);
    return ExitOk;
}

} // namespace

int run(const QStringList &args, FILE *out, FILE *err)
{
    const Io io{out, err};
    if (args.isEmpty())
        return io.usage();
    const QString command = args.at(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        std::fputs(Help, out);
        return ExitOk;
    }
    static const std::map<QString, std::function<int(const QStringList &, const Io &)>> commands = {
        {QStringLiteral("check"), check},
        {QStringLiteral("convert"), convert},
        {QStringLiteral("response"), response},
    };
    const auto it = commands.find(command);
    if (it == commands.end())
        return io.usage();
    return it->second(args.mid(1), io);
}

} // namespace CliCommands
