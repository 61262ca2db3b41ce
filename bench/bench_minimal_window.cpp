// The start-up reference: the least a Qwt program does to show a window, a
// bare QwtPlot at the main window's size (width and height from the command
// line, default 1033 x 737). With TAMSU_QUIT_WHEN_SHOWN set it quits as soon
// as the window is shown, as the program does.
#include <QApplication>
#include <QTimer>
#include <qwt_plot.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 1033;
    const int height = argc > 2 ? std::atoi(argv[2]) : 737;
    QwtPlot plot;
    plot.resize(width, height);
    plot.show();
    if (qEnvironmentVariableIsSet("TAMSU_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
