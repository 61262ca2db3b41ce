#include "RecoveryFile.h"

#include "DesignLoader.h"
#include "ElemModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

RecoveryFile::RecoveryFile(QString path, std::function<QByteArray()> designText, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_designText(std::move(designText))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryFile::write);
}

QString RecoveryFile::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("unsaved-design.pf3"));
}

bool RecoveryFile::holdsUnsavedDesign()
{
    m_setAside.clear();
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return false;
    // The same reading as a load from disk, which is what recovering does.
    const DesignLoader::Design design = DesignLoader::loadDesign(m_path, false);
    if (design.status == DesignLoader::Status::Ok) {
        m_offered = true;
        return true;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    m_setAside = m_path + QStringLiteral(".unreadable-") + stamp;
    if (!QFile::rename(m_path, m_setAside)) {
        // Renaming failed (a folder in its place, say): at least never offer it.
        m_setAside.clear();
        QFile::remove(m_path);
    }
    return false;
}

void RecoveryFile::noteEdit()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void RecoveryFile::markClean()
{
    m_timer.stop();
    if (!m_offered)
        QFile::remove(m_path);
}

void RecoveryFile::flush()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        write();
    }
}

void RecoveryFile::write()
{
    const QByteArray text = m_designText ? m_designText() : QByteArray();
    bool ok = false;
    if (!text.isEmpty() && QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        QSaveFile file(m_path);
        ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    }
    // This run's design has replaced the one the last run left.
    if (ok)
        m_offered = false;
    emit written(ok);
}
