/*
 * Finds a usable root for temporary files and makes private folders under it, reporting failure as
 * an Outcome with the folder and the reason.
 */
#include "temporaryfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

QString temporaryRoot()
{
    const QString system = QDir::tempPath();
    const QFileInfo info(system);
    if (!system.isEmpty() && !info.isRoot() && info.isDir())
        return system;
#ifdef _WIN32
    return QDir::homePath() + QStringLiteral("/AppData/Local/Temp");
#else
    return QStringLiteral("/tmp");
#endif
}

Outcome<QString> makePrivateFolder(const QString& root)
{
    QTemporaryDir folder(root + QStringLiteral("/ensayos-XXXXXX"));
    if (!folder.isValid())
        return Outcome<QString>::failure("no se puede crear una carpeta en " +
                                         QDir::toNativeSeparators(root).toStdString() + ": " +
                                         folder.errorString().toStdString());
    // Without this the QTemporaryDir destructor would delete the folder on return, before the
    // caller could use its path.
    folder.setAutoRemove(false);
    return folder.path();
}
