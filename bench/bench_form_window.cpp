// A diagnostic beside the start-up reference: the main window's form alone,
// as its .ui file builds it with the program's style, shown at its size and
// quit as soon as it is shown (TAMSU_QUIT_WHEN_SHOWN), without a design,
// plot, curves or bindings. It tells how much of the start-up is the toolkit
// building and painting the form.
#include "AppStyle.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppStyle::apply(app);
    {
        QMainWindow window;
        Ui::MainWindow form;
        form.setupUi(&window);
        window.show();
        if (qEnvironmentVariableIsSet("TAMSU_QUIT_WHEN_SHOWN"))
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
    }
    return 0;
}
