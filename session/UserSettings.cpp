#include "UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString &storeOverride()
{
    static QString path;
    return path;
}

QString defaultStore()
{
    if (QStandardPaths::isTestModeEnabled()) {
        // Tests start from nothing and leave nothing behind.
        static QTemporaryDir scratch;
        return QDir(scratch.path()).filePath(QStringLiteral("settings.conf"));
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("settings.conf"));
}

QString folderKey(const QString &dialog)
{
    return QStringLiteral("folders/") + dialog;
}

} // namespace

void UserSettings::setStorePath(const QString &path)
{
    storeOverride() = path;
}

QString UserSettings::storePath()
{
    return storeOverride().isEmpty() ? defaultStore() : storeOverride();
}

QString UserSettings::lastFolder(const QString &dialog)
{
    const QSettings settings(storePath(), QSettings::IniFormat);
    const QString folder = settings.value(folderKey(dialog)).toString();
    // A folder removed since is no place to start from.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void UserSettings::rememberFolder(const QString &dialog, const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QSettings settings(storePath(), QSettings::IniFormat);
    settings.setValue(folderKey(dialog), folder);
}

QStringList UserSettings::recentDesigns()
{
    const QSettings settings(storePath(), QSettings::IniFormat);
    return QStringList(settings.value(QStringLiteral("recentDesigns")).toStringList().mid(0, MaxRecent));
}

void UserSettings::addRecentDesign(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = recentDesigns();
    list.removeAll(absolute);
    list.prepend(absolute);
    QSettings settings(storePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("recentDesigns"), QStringList(list.mid(0, MaxRecent)));
}

int UserSettings::delayUnit(int fallback)
{
    const QSettings settings(storePath(), QSettings::IniFormat);
    bool ok = false;
    const int unit = settings.value(QStringLiteral("delayUnit")).toInt(&ok);
    return ok ? unit : fallback;
}

void UserSettings::setDelayUnit(int unit)
{
    QSettings settings(storePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("delayUnit"), unit);
}
