#include "SimEnvironment.h"

#include "HidBackend.h"
#include "SimBridge.h"
#include "SimHidBackend.h"

#include <QSet>
#include <QStringList>
#include <QtGlobal>

namespace {

QList<std::shared_ptr<SimBridge>> &simBridges()
{
    static QList<std::shared_ptr<SimBridge>> bridges;
    return bridges;
}

const QChar Separator = QLatin1Char(';');

QString defaultSerial(int unit)
{
    return QStringLiteral("SIM%1").arg(unit + 1, 5, 10, QLatin1Char('0'));
}

} // namespace

bool installBridgeBackendFromEnvironment(QString *errorText)
{
    // A simulation installed before ends first: it saves its memory and lets
    // go of its state files.
    simBridges().clear();
    HidBackend::install(nullptr);
    if (!qEnvironmentVariableIsSet("TAMSU_SIMULATE"))
        return true;
    const QStringList products = qEnvironmentVariable("TAMSU_SIMULATE").split(Separator);
    const int units = int(products.size());
    QStringList problems;

    QStringList serials;
    if (qEnvironmentVariableIsSet("TAMSU_SIMULATE_SERIAL"))
        serials = qEnvironmentVariable("TAMSU_SIMULATE_SERIAL").split(Separator);
    if (!serials.isEmpty() && serials.size() != units)
        problems << QStringLiteral(
                        "the serial strings in TAMSU_SIMULATE_SERIAL (%2) do not match the amplifiers in "
                        "TAMSU_SIMULATE (%1)")
                        .arg(units)
                        .arg(serials.size());
    QStringList stateFiles;
    if (!qEnvironmentVariable("TAMSU_SIMULATE_STATE").isEmpty())
        stateFiles = qEnvironmentVariable("TAMSU_SIMULATE_STATE").split(Separator);
    if (!stateFiles.isEmpty() && stateFiles.size() != units)
        problems << QStringLiteral(
                        "the state files in TAMSU_SIMULATE_STATE (%2) do not match the amplifiers in "
                        "TAMSU_SIMULATE (%1)")
                        .arg(units)
                        .arg(stateFiles.size());

    QList<std::shared_ptr<SimBridge>> bridges;
    QSet<QString> serialsUsed;
    QSet<QString> filesUsed;
    for (int unit = 0; unit < units; ++unit) {
        QString serial = serials.value(unit, defaultSerial(unit));
        if (serialsUsed.contains(serial)) {
            problems << QStringLiteral("the serial %1 is given to two simulated amplifiers").arg(serial);
            serial = defaultSerial(unit);
        }
        serialsUsed.insert(serial);
        auto bridge = std::make_shared<SimBridge>(products.at(unit), serial);
        const QString stateFile = stateFiles.value(unit);
        if (filesUsed.contains(stateFile)) {
            // A second lock on the same file would wait for the first for ever.
            problems << QStringLiteral("Simulator state file %1 is given to two simulated amplifiers").arg(stateFile);
        } else if (!stateFile.isEmpty()) {
            filesUsed.insert(stateFile);
            QString error;
            if (!bridge->amplifier().useStateFile(stateFile, &error))
                problems << error;
        }
        bridges << bridge;
    }
    // A pace makes the simulated bus take real time: every bridge then runs
    // on its virtual clock.
    if (qEnvironmentVariableIsSet("TAMSU_SIMULATE_PACE")) {
        bool isNumber = false;
        const double pace = qEnvironmentVariable("TAMSU_SIMULATE_PACE").toDouble(&isNumber);
        if (!isNumber || pace < 0.0 || pace > 100.0) {
            problems << QStringLiteral("TAMSU_SIMULATE_PACE must be a factor of real time from 0 to 100");
        } else if (pace > 0.0) {
            for (const std::shared_ptr<SimBridge> &bridge : bridges) {
                bridge->useVirtualClock(true);
                bridge->virtualClock()->setPace(pace);
            }
        }
    }
    simBridges() = bridges;
    SimHidBackend::install(bridges);
    if (errorText && !problems.isEmpty())
        *errorText = problems.join(QLatin1Char('\n'));
    return problems.isEmpty();
}

QList<std::shared_ptr<SimBridge>> installedSimBridges()
{
    return simBridges();
}

std::shared_ptr<SimBridge> installedSimBridge()
{
    return simBridges().value(0);
}
