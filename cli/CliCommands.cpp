#include "CliCommands.h"

#include "ExitStatus.h"

#include "AutoEqCommand.h"
#include "FilterCommands.h"
#include "PlotCommand.h"

#include "BankResponse.h"
#include "BuiltInDesigns.h"
#include "CurveBanks.h"
#include "CurveText.h"
#include "DesignSession.h"
#include "DeviceImage.h"
#include "DspEncoding.h"
#include "ElemCrossover.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemModel.h"
#include "ElemOption.h"
#include "FrequencyGrid.h"
#include "Messages.h"
#include "ProjectReader.h"
#include "SimAmplifier.h"
#include "SimBridge.h"
#include "SimEnvironment.h"
#include "TamsuVersion.h"

#include <QFileInfo>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

namespace CliCommands {
namespace {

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
    "  response FILE NAME... --format rew\n"
    "                        the same as measurement text: '*' header lines, then\n"
    "                        \"frequency level\" lines, six decimals each\n"
    "  frames FILE           print the whole-design write as if connected, one SMBus\n"
    "                        write a line: the 8-bit target address, then the bytes\n"
    "                        (\"68 40 00 80 00 00 ...\", \"C4 19 01\")\n"
    "  image FILE --param-block | --master-block | --stored-design\n"
    "                        print those bytes of the configuration image, 32 a line\n"
    "                        (as a save without the amplifier's model overlay)\n"
    "  list                  print one line per attached amplifier: its index (0 the\n"
    "                        first), product string and serial string, separated by\n"
    "                        tabs; nothing when none is attached\n"
    "  push FILE [--transcript] [--serial S]\n"
    "                        connect to the amplifier, load FILE into it as the window\n"
    "                        does (model check and overlay, whole-design write), then\n"
    "                        save it to the amplifier with every check of a save\n"
    "  pull [--transcript] [--serial S]\n"
    "                        connect to the amplifier, read its stored design and print\n"
    "                        it as the program writes it\n"
    "  verify FILE [--transcript] [--serial S]\n"
    "                        connect to the amplifier and compare what its memory holds\n"
    "                        (master block and stored design) with what a save of FILE\n"
    "                        would write there: prints \"equal\" (exit status 0), or\n"
    "                        \"different: BLOCK at 0xADDR: amplifier HH, design HH\" for\n"
    "                        the first byte that differs (exit status 1)\n"
    "                        --transcript prints every SMBus transfer on stderr:\n"
    "                        \"W <addr> <bytes>\" for a write, \"R <addr> <bytes>\" for the\n"
    "                        bytes a read delivered\n"
    "                        --serial S chooses the amplifier with serial string S;\n"
    "                        needed when several are attached\n"
    "  plot FILE -o OUT [--curves sub,left,right] [--target F [--channel C]]...\n"
    "       [--measured F [--channel C]]... [--size WxH]\n"
    "                        render the response plot as the window draws it, to PNG\n"
    "                        or SVG by OUT's ending: the EQ curves named (default sub),\n"
    "                        and curve files imported as the window imports them\n"
    "                        (C: sub, left, right or full; default sub); the size\n"
    "                        defaults to the plot's size in the window\n"
    "  autoeq DESIGN --bank SUEQ|LUEQ|RUEQ --measured FILE --target FILE [--from HZ]\n"
    "       [--to HZ] [--max-boost DB] [--stages N] [--target-level DB] -o OUT.pf3\n"
    "                        fit the bank's PEQ stages so that the measured curve\n"
    "                        (taken as measured with DESIGN's EQ) comes to the target,\n"
    "                        and write OUT with only that bank changed; prints one line\n"
    "                        per stage set, \"stage K: PEQ FREQ Hz GAIN dB Q Q\", then\n"
    "                        \"rms before X dB, after Y dB, FROM-TO Hz, level L dB\"\n"
    "  filters import DESIGN FILTERS --bank NAME [--channel CH] -o OUT.pf3\n"
    "                        import filter text (a filter-settings export or an\n"
    "                        equaliser configuration) into the bank NAME and write\n"
    "                        the design to OUT; print \"line N: STATUS: DETAIL\" for\n"
    "                        every filter, preamp and channel line, STATUS one of\n"
    "                        exact, approximated, clamped, dropped, ignored; CH takes\n"
    "                        the filters of one channel of a configuration\n"
    "  filters export DESIGN --bank NAME [--format rew|apo]\n"
    "                        print the bank as filter text: a filter-settings export\n"
    "                        (rew, the default) or equaliser configuration text (apo)\n"
    "  --help                show this text\n"
    "\n"
    "list, push, pull and verify use the amplifier's bridge on USB, or the simulated\n"
    "amplifier when TAMSU_SIMULATE=<product string> is set (with\n"
    "TAMSU_SIMULATE_SERIAL=<serial> and TAMSU_SIMULATE_STATE=<file>, which keeps its\n"
    "memory from one run to the next); several simulated amplifiers: the product\n"
    "strings, serials and state files each separated by ';'.\n"
    "\n"
    "exit status: 0 success, 1 failure (message on stderr), 2 usage error\n";

struct Io {
    FILE *out;
    FILE *err;
    int *writeError; // the errno of the first failed write to out, else 0

    // Output is read by other programs: a write that fails is remembered, and
    // the command then fails (finishOutput).
    void print(const QByteArray &text) const
    {
        if (std::fwrite(text.constData(), 1, size_t(text.size()), out) != size_t(text.size()) && !*writeError)
            *writeError = errno ? errno : EIO;
    }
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

// A refused design: its first message, or the lost connection.
int failDesign(const DesignSession::Result &r, const Io &io)
{
    if (r.connectionLost)
        return io.fail(QLatin1String(Messages::ConnectionLost));
    return io.fail(r.messages.value(0));
}

// Loads FILE as "Load From Disk" does, without an amplifier and outside
// developer mode; the version conflict is reported in plain text.
bool load(DesignSession *session, const QString &path, const Io &io, int *status)
{
    const DesignSession::Result r = session->loadFile(path);
    if (!r.ok)
        *status = failDesign(r, io);
    return r.ok;
}

// Loads the design named by the first argument and runs body on it; the
// argument count must lie within [minArgs, maxArgs].
int onDesign(const QStringList &args, int minArgs, int maxArgs, const Io &io,
             const std::function<int(ElemModel &)> &body)
{
    if (args.size() < minArgs || args.size() > maxArgs)
        return io.usage();
    int status = ExitOk;
    DesignSession session(false, false);
    return load(&session, args.at(0), io, &status) ? body(*session.design()) : status;
}

// A design's text as one line of output: a backslash and every control
// character written as an escape (\\, \xHH), so that no text of a design can
// add or end a line that a program reads.
QString oneLine(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0)
                 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

int check(const QStringList &args, const Io &io)
{
    return onDesign(args, 1, 1, io, [&io](ElemModel &model) {
        // One arg() call: a "%2" in the model name stays text.
        const QString text = QStringLiteral("model=%1\nconfig_version=%2\noptions=%3\nselection=%4\n")
                                 .arg(oneLine(model.system()->model()),
                                      QString::number(model.system()->configVersion(), 'f', 2),
                                      QString::number(model.optiongroup()->optionCount()),
                                      QString::number(model.optiongroup()->selection()));
        io.print(text.toUtf8());
        return ExitOk;
    });
}

int convert(const QStringList &args, const Io &io)
{
    return onDesign(args, 1, 1, io, [&io](ElemModel &model) {
        io.print(model.toXmlBytes());
        return ExitOk;
    });
}

int response(const QStringList &arguments, const Io &io)
{
    // --format rew (measurement text) or csv (the default), anywhere after FILE.
    QStringList args = arguments;
    bool measurementText = false;
    const int format = args.indexOf(QStringLiteral("--format"));
    if (format > 0) {
        const QString value = args.value(format + 1);
        if (value != QLatin1String("rew") && value != QLatin1String("csv"))
            return io.usage();
        measurementText = value == QLatin1String("rew");
        args.erase(args.begin() + format, args.begin() + format + 2);
        if (args.contains(QStringLiteral("--format")))
            return io.usage();
    }
    if (args.size() < 2)
        return io.usage();
    int status = ExitOk;
    DesignSession session(false, false);
    if (!load(&session, args.at(0), io, &status))
        return status;
    ElemModel *model = session.design();

    QList<ElemFilterBank *> banks;
    for (const QString &name : args.mid(1)) {
        ElemFilterBank *bank = CurveBanks::stagesNamed(*model, name);
        if (!bank)
            return io.fail(QStringLiteral("ERROR: No filter bank or crossover named \"%1\" in the design.").arg(name));
        banks << bank;
    }

    double freqs[PLOT_POINTS];
    double level[PLOT_POINTS] = {};
    fillPlotGrid(freqs);
    addExactBankResponses(&banks, freqs, level, PLOT_POINTS);

    if (measurementText) {
        const QStringList header = {QStringLiteral("Tamsu Quelmor %1: response of %2")
                                        .arg(QLatin1String(TAMSU_VERSION), args.mid(1).join(QLatin1Char(' '))),
                                    QStringLiteral("Design: %1").arg(QFileInfo(args.at(0)).fileName())};
        io.print(CurveText::measurementText(header, freqs, level, PLOT_POINTS));
    } else {
        io.print(CurveText::csvText(freqs, level, PLOT_POINTS));
    }
    return ExitOk;
}

// Bytes as two upper-case hexadecimal digits separated by single spaces.
QByteArray hexBytes(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

QByteArray hexByte(quint8 value)
{
    return QByteArray(1, char(value)).toHex().toUpper();
}

int frames(const QStringList &args, const Io &io)
{
    return onDesign(args, 1, 1, io, [&io](ElemModel &model) {
        QByteArray text;
        for (const SmbusFrame &frame : DspEncoding::wholeDesignWrite(&model))
            text += hexByte(frame.target) + ' ' + hexBytes(frame.bytes) + '\n';
        io.print(text);
        return ExitOk;
    });
}

int image(const QStringList &args, const Io &io)
{
    QStringList files;
    QStringList parts;
    for (const QString &arg : args)
        (arg.startsWith(QLatin1String("--")) ? parts : files) << arg;
    static const QStringList known = {QStringLiteral("--param-block"), QStringLiteral("--master-block"),
                                      QStringLiteral("--stored-design")};
    if (files.size() != 1 || parts.size() != 1 || !known.contains(parts.at(0)))
        return io.usage();
    int status = ExitOk;
    DesignSession session(false, false);
    if (!load(&session, files.at(0), io, &status))
        return status;
    // What a save writes (without the amplifier's model overlay).
    const DeviceImage::SaveImage saved = DeviceImage::saveImage(session.design());
    QByteArray bytes;
    if (parts.at(0) == known.at(0))
        bytes = saved.parameterBlock;
    else if (parts.at(0) == known.at(1))
        bytes = saved.masterBlock;
    else
        bytes = saved.storedDesign;
    QByteArray text;
    for (int i = 0; i < bytes.size(); i += 32)
        text += hexBytes(bytes.mid(i, 32)) + '\n';
    io.print(text);
    return ExitOk;
}

// push and pull: the arguments left after taking out --transcript.
bool takeTranscriptFlag(QStringList *args)
{
    return args->removeAll(QStringLiteral("--transcript")) > 0;
}

// Takes "--serial S" out of the arguments; false when it is given without a
// value, or more than once.
bool takeSerialOption(QStringList *args, QString *serial)
{
    serial->clear();
    const QString option = QStringLiteral("--serial");
    const int at = int(args->indexOf(option));
    if (at < 0)
        return true;
    if (at + 1 >= args->size() || args->at(at + 1).isEmpty())
        return false;
    *serial = args->at(at + 1);
    args->removeAt(at + 1);
    args->removeAt(at);
    return !args->contains(option);
}

// A failed amplifier operation: its texts, one a line.
int failLink(const DesignSession::Result &r, const Io &io)
{
    for (const QString &text : DesignSession::plainFailureTexts(r))
        io.fail(text);
    return ExitFailure;
}

// Chooses the real or the simulated bridge; false, with the message given,
// when the simulation's settings could not all be used.
bool installBackend(const Io &io, int *status)
{
    QString error;
    if (installBridgeBackendFromEnvironment(&error))
        return true;
    *status = io.fail(error);
    return false;
}

// Chooses the real or the simulated bridge and connects the session to the
// amplifier: the only one attached, or the one with this serial.
bool connectSession(DesignSession *session, bool transcript, const QString &serial, const Io &io, int *status)
{
    if (!installBackend(io, status))
        return false;
    if (transcript) {
        FILE *err = io.err;
        session->link().setTransferObserver(
            [err](SmbusTransport::TransferKind kind, quint8 address, const QByteArray &bytes, bool) {
                QByteArray line = kind == SmbusTransport::TransferKind::Write ? "W " : "R ";
                line += hexByte(address);
                if (!bytes.isEmpty())
                    line += ' ' + hexBytes(bytes);
                line += '\n';
                std::fwrite(line.constData(), 1, size_t(line.size()), err);
            });
    }
    const DesignSession::Result r = session->connectToAmplifier(serial);
    if (!r.ok) {
        *status = failLink(r, io);
        return false;
    }
    return true;
}

// Keeps the simulated amplifier's memory for the next run (a no-op on the real bridge).
int finishLink(DesignSession *session, const Io &io)
{
    session->disconnect();
    for (const std::shared_ptr<SimBridge> &sim : installedSimBridges()) {
        QString error;
        if (!sim->amplifier().saveState(&error))
            return io.fail(error);
    }
    return ExitOk;
}

// A failed amplifier operation of a connected session: its texts, and the
// simulated amplifier's memory kept all the same.
int failAndFinishLink(const DesignSession::Result &r, DesignSession *session, const Io &io)
{
    const int status = failLink(r, io);
    finishLink(session, io);
    return status;
}

// The opening of push and verify: [--transcript] [--serial S] FILE, where
// FILE is loaded without the amplifier and is the design shown when the
// amplifier is connected (its bypass selectors are set at connect). False
// with *status set when the command ends here.
bool connectWithDesign(const QStringList &arguments, const Io &io, DesignSession *session, QString *file, int *status)
{
    QStringList args = arguments;
    const bool transcript = takeTranscriptFlag(&args);
    QString serial;
    if (!takeSerialOption(&args, &serial) || args.size() != 1) {
        *status = io.usage();
        return false;
    }
    *file = args.at(0);
    return load(session, *file, io, status) && connectSession(session, transcript, serial, io, status);
}

int push(const QStringList &arguments, const Io &io)
{
    // FILE is loaded again while connected, as the window loads it: the
    // model check and overlay, the whole-design write. Then the save, which
    // applies the saved design again.
    DesignSession session(false, false);
    QString file;
    int status = ExitOk;
    if (!connectWithDesign(arguments, io, &session, &file, &status))
        return status;
    DesignSession::Result r = session.loadFile(file);
    if (!r.ok || r.connectionLost)
        return failDesign(r, io);

    r = session.saveToAmplifier();
    if (!r.ok)
        return failAndFinishLink(r, &session, io);
    if (!r.designReplaced || r.connectionLost)
        return failDesign(r, io);
    // A note of the save (a stored design it could not read and replaced).
    for (const QString &message : qAsConst(r.messages))
        std::fprintf(io.err, "%s\n", message.toLocal8Bit().constData());
    return finishLink(&session, io);
}

int pull(const QStringList &arguments, const Io &io)
{
    QStringList args = arguments;
    const bool transcript = takeTranscriptFlag(&args);
    QString serial;
    if (!takeSerialOption(&args, &serial) || !args.isEmpty())
        return io.usage();
    // The window's design when it starts: its bypass selectors are set at connect.
    DesignSession session(false, false);
    int status = ExitOk;
    if (!load(&session, session.defaultDesignPath(), io, &status)
        || !connectSession(&session, transcript, serial, io, &status))
        return status;
    const DesignSession::Result read = session.readStoredDesign();
    if (!read.ok)
        return failLink(read, io);
    // The stored design as the program writes it: applied to a session of its
    // own, without the amplifier.
    DesignSession stored(false, false);
    const DesignSession::Result parsed = stored.applyDesignText(read.designText);
    if (!parsed.ok)
        return failDesign(parsed, io);
    status = finishLink(&session, io);
    if (status == ExitOk)
        io.print(stored.design()->toXmlBytes());
    return status;
}

int list(const QStringList &args, const Io &io)
{
    if (!args.isEmpty())
        return io.usage();
    int status = ExitOk;
    if (!installBackend(io, &status))
        return status;
    // Strings as one line each, so that a string can neither add nor end a line.
    QString text;
    const QList<HidSmbusDeviceInfo> attached = DesignSession::attachedAmplifiers();
    for (int i = 0; i < attached.size(); ++i)
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(QString::number(i), oneLine(attached.at(i).productString),
                         oneLine(attached.at(i).serialString));
    io.print(text.toUtf8());
    return ExitOk;
}

// verify: whether the amplifier holds what a save of FILE would write. FILE
// is loaded without the amplifier and is the design shown at connect (its
// bypass selectors are set); nothing of it is written into the amplifier.
int verify(const QStringList &arguments, const Io &io)
{
    DesignSession session(false, false);
    QString file;
    int status = ExitOk;
    if (!connectWithDesign(arguments, io, &session, &file, &status))
        return status;
    DesignSession::StoredDifference comparison;
    const DesignSession::Result r = session.compareWithAmplifier(&comparison);
    if (!r.ok)
        return failAndFinishLink(r, &session, io);
    status = finishLink(&session, io);
    if (status != ExitOk)
        return status;
    if (comparison.equal) {
        io.print("equal\n");
        return ExitOk;
    }
    const QByteArray address = hexByte(quint8(comparison.address >> 8)) + hexByte(quint8(comparison.address));
    io.print("different: " + comparison.block.toUtf8() + " at 0x" + address + ": amplifier " + hexByte(comparison.held)
             + ", design " + hexByte(comparison.wanted) + '\n');
    return ExitFailure;
}

// The output written and flushed, or the command fails with the reason: a
// full disk, a closed or broken pipe must not pass for success.
int finishOutput(int status, const Io &io)
{
    errno = 0;
    if (std::fflush(io.out) != 0 && !*io.writeError)
        *io.writeError = errno ? errno : EIO;
    if (std::ferror(io.out) && !*io.writeError)
        *io.writeError = EIO;
    if (!*io.writeError)
        return status;
    std::fprintf(io.err, "ERROR: Could not write the output: %s\n", std::strerror(*io.writeError));
    return ExitFailure;
}

} // namespace

int run(const QStringList &args, FILE *out, FILE *err)
{
    int writeError = 0;
    const Io io{out, err, &writeError};
    if (args.isEmpty())
        return io.usage();
    const QString command = args.at(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        io.print(Help);
        return finishOutput(ExitOk, io);
    }
    static const std::map<QString, std::function<int(const QStringList &, const Io &)>> commands = {
        {QStringLiteral("check"), check},
        {QStringLiteral("convert"), convert},
        {QStringLiteral("response"), response},
        {QStringLiteral("frames"), frames},
        {QStringLiteral("image"), image},
        {QStringLiteral("push"), push},
        {QStringLiteral("pull"), pull},
        {QStringLiteral("list"), list},
        {QStringLiteral("verify"), verify},
        {QStringLiteral("plot"), [](const QStringList &a, const Io &o) { return plotCommand(a, o.out, o.err); }},
        {QStringLiteral("autoeq"), [](const QStringList &a, const Io &o) { return autoEqCommand(a, o.out, o.err); }},
        {QStringLiteral("filters"), [](const QStringList &a, const Io &o) { return filtersCommand(a, o.out, o.err); }},
    };
    const auto it = commands.find(command);
    if (it == commands.end()) {
        const int status = io.usage();
        // The usage line stays as it is; the next one names what was not understood.
        std::fprintf(err, "tamsu-cli: unknown command '%s'\n", command.toLocal8Bit().constData());
        return status;
    }
    return finishOutput(it->second(args.mid(1), io), io);
}

} // namespace CliCommands
