#include "export/temporaryfolder.h"

#include "common/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// QTemporaryDir puts six letters or digits in place of the X's.
const QString kFolderTemplate = QStringLiteral("ensayos-XXXXXX");
constexpr qint64 kStaleAfterSeconds = 24 * 60 * 60;

bool isExportFolderName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^ensayos-[A-Za-z0-9]{6}$"));
    return form.match(name).hasMatch();
}

}  // namespace

QString temporaryRoot()
{
    const QString system = QDir::tempPath();
    const QFileInfo info(system);
    if (!system.isEmpty() && !info.isRoot() && info.isDir())
        return system;
    return platformTemporaryRoot();
}

Outcome<QString> makePrivateFolder(const QString& root)
{
    QTemporaryDir folder(root + QLatin1Char('/') + kFolderTemplate);
    if (!folder.isValid())
        return Outcome<QString>::failure("no se puede crear una carpeta en " +
                                         QDir::toNativeSeparators(root).toStdString() + ": " +
                                         folder.errorString().toStdString());
    folder.setAutoRemove(false);
    return folder.path();
}

void removeStaleExportFolders(const QString& root, const QDateTime& now)
{
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!isExportFolderName(entry.fileName()) || entry.lastModified().secsTo(now) <= kStaleAfterSeconds ||
            !isOwnFolder(QDir::toNativeSeparators(entry.filePath()).toStdString()))
            continue;
        QDir(entry.filePath()).removeRecursively();
    }
}
