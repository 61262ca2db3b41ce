#include "AboutText.h"

#include "TamsuVersion.h"

#include <QStringList>
#include <QtGlobal>

#include <hidapi/hidapi.h>
#include <nlopt.h>
#include <qwt_global.h>
#include <zlib.h>

QString aboutText()
{
    int major = 0, minor = 0, bugfix = 0;
    nlopt_version(&major, &minor, &bugfix);
    QString qt = QStringLiteral("Qt %1").arg(QLatin1String(qVersion()));
    if (QLatin1String(qVersion()) != QLatin1String(QT_VERSION_STR))
        qt += QStringLiteral(" (built with %1)").arg(QLatin1String(QT_VERSION_STR));
    const QStringList libraries{
        qt,
        QStringLiteral("Qwt %1").arg(QLatin1String(QWT_VERSION_STR)),
        QStringLiteral("hidapi %1").arg(QLatin1String(HID_API_VERSION_STR)),
        QStringLiteral("NLopt %1.%2.%3").arg(major).arg(minor).arg(bugfix),
        QStringLiteral("zlib %1").arg(QLatin1String(zlibVersion())),
    };
    return QStringLiteral(
               "<h3>Tamsu Quelmor %1</h3><p>Configures the DSP of the amplifier over USB.</p>"
               "<p>Built with:<br>%2</p>")
        .arg(QLatin1String(TAMSU_VERSION), libraries.join(QStringLiteral("<br>")));
}
