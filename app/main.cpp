#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    // "-DEVMODE" as the first argument switches on developer mode.
    const bool developerMode = argc > 1 && qstrcmp(argv[1], "-DEVMODE") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tamsu Quelmor 1.5"));
    window.setProperty("developerMode", developerMode);
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
