#pragma once

#include <QString>
#include <QStringList>

// What the window remembers between runs, in the toolkit's settings store (an
// ini file in the user's configuration folder): the folder each file dialog
// was last used in, and the delay unit. In the test mode of QStandardPaths
// nothing outlives the process unless a test gives a store of its own.
class UserSettings
{
public:
    // The file the settings are kept in; empty restores the default.
    static void setStorePath(const QString &path);
    static QString storePath();

    // dialog names the dialog ("open-design", "save-design", "export-text").
    // Empty until a dialog was used.
    static QString lastFolder(const QString &dialog);
    // Keeps the folder of path (a file or a folder).
    static void rememberFolder(const QString &dialog, const QString &path);

    // Designs last loaded from or saved to disk, newest first, at most MaxRecent.
    static constexpr int MaxRecent = 8;
    static QStringList recentDesigns();
    // Puts path first (once), dropping the oldest beyond MaxRecent.
    static void addRecentDesign(const QString &path);

    // The delay unit index last chosen, or fallback.
    static int delayUnit(int fallback);
    static void setDelayUnit(int unit);
};
