#include "CliCommands.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int status = CliCommands::run(args, stdout, stderr);
    std::fflush(stdout);
    return status;
}
