#include "CliCommands.h"
#include "QuietMessages.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    // Only the plot needs widgets; it draws offscreen, display or not.
    const bool plotting = argc > 1 && qstrcmp(argv[1], "plot") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (plotting) {
        // stderr carries only this tool's messages.
        installQuietMessageHandler();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int status = CliCommands::run(args, stdout, stderr);
    std::fflush(stdout);
    return status;
}
