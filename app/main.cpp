#include "AppStyle.h"
#include "DeveloperMode.h"
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Read before QApplication, which may take arguments of its own out of argv.
    const bool developerMode = DeveloperMode::fromArguments(argc, argv);
    QApplication app(argc, argv);
    AppStyle::apply(app);
    int status = 0;
    {
        // The window goes before the application object.
        MainWindow window(developerMode);
        window.show();
        status = app.exec();
    }
    return status;
}
