#include "AppStyle.h"
#include "DeveloperMode.h"
#include "MainWindow.h"
#include "QuietMessages.h"
#include "SimAmplifier.h"
#include "SimBridge.h"
#include "SimEnvironment.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    // Read before QApplication, which may take arguments of its own out of argv.
    const bool developerMode = DeveloperMode::fromArguments(argc, argv);
    installQuietMessageHandler();
    QApplication app(argc, argv);
    AppStyle::apply(app);
    // The real bridge, or the simulated amplifier when TAMSU_SIMULATE is set
    // (a state file that cannot be read leaves the simulation on a new part).
    QString simulationProblem;
    installBridgeBackendFromEnvironment(&simulationProblem);
    int status = 0;
    {
        // The window goes before the application object.
        MainWindow window(developerMode);
        window.show();
        // A state file that could not be used is said at once, not found out
        // at the first load from the simulated amplifier.
        if (!simulationProblem.isEmpty()) {
            QTimer::singleShot(0, &window, [&window, simulationProblem] {
                window.showMessage(
                    simulationProblem
                    + QStringLiteral("\nThe simulated amplifier starts as a new part; the file is left as it is."));
            });
        }
        // For start-up measurements: leave as soon as the window is on screen.
        if (qEnvironmentVariableIsSet("TAMSU_QUIT_WHEN_SHOWN"))
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        status = app.exec();
    }
    // The simulated amplifier keeps its memory for the next run.
    for (const std::shared_ptr<SimBridge> &sim : installedSimBridges())
        sim->amplifier().saveState();
    return status;
}
