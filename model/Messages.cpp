#include "Messages.h"

namespace Messages {

QString versionConflictRichText(const QString &headline)
{
    return QStringLiteral("<h3 align='center'>") + headline + QStringLiteral("</h3>")
        + QStringLiteral("<p align='center'>(Box Settings Version Conflict)</p>")
        + QStringLiteral("<p align='center'>Please save your work to disk, then proceed to</p>")
        + QStringLiteral("<p align='center'><b>") + QLatin1String(VendorWebAddress) + QStringLiteral("</b></p>")
        + QStringLiteral("<p align='center'>for latest Tamsu Quelmor application</p>");
}

QString versionConflictPlainText(const QString &headline)
{
    return headline
        + QStringLiteral(
               "\n(Box Settings Version Conflict)\n"
               "Please save your work to disk, then proceed to\n")
        + QLatin1String(VendorWebAddress) + QStringLiteral("\nfor latest Tamsu Quelmor application");
}

QString cannotSaveModel(const QString &designModel, const QString &target)
{
    return QStringLiteral("ERROR: Cannot save ") + designModel + QStringLiteral(" configuration into ") + target
        + QStringLiteral(" device!");
}

QString serialNotAttached(const QString &serial)
{
    return QStringLiteral("ERROR: No amplifier with serial number %1 is attached.").arg(serial);
}

QString saveReadBackFailed(const QString &block)
{
    return QStringLiteral("ERROR: Could not read back the %1 to check the save!").arg(block);
}

QString saveNotVerified(const QString &block, quint16 firstDifference)
{
    return QStringLiteral(
               "ERROR: Save not verified! The %1 reads back differently from what was written, first at "
               "address 0x%2.")
        .arg(block, QStringLiteral("%1").arg(firstDifference, 4, 16, QLatin1Char('0')).toUpper());
}

QString firmwareVersionText(char version)
{
    return QStringLiteral("Firmware Version '") + QLatin1Char(version) + QStringLiteral("'           ");
}

} // namespace Messages
