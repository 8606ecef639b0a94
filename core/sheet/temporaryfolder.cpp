#include "core/sheet/temporaryfolder.h"

#include "core/sheet/temporaryfolder_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// QTemporaryDir puts six letters or digits in place of the X's.
constexpr std::string_view kFolderPrefix = "ensayos-";
const QString kFolderTemplate = QStringLiteral("ensayos-XXXXXX");
constexpr std::size_t kRandomLength = 6;

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

bool isScratchFolderName(std::string_view name)
{
    if (name.size() != kFolderPrefix.size() + kRandomLength || name.substr(0, kFolderPrefix.size()) != kFolderPrefix)
        return false;
    for (const char c : name.substr(kFolderPrefix.size()))
        if (!isLetterOrDigit(c))
            return false;
    return true;
}

QString temporaryRoot()
{
    const QString system = QDir::tempPath();
    const QFileInfo info(system);
    if (!system.isEmpty() && !info.isRoot() && info.isDir())
        return system;
    return platformTemporaryRoot();
}

Outcome<QString, SheetFailure> makeScratchFolder(const QString& root)
{
    const auto failed = [&root](const QString& why) {
        return Outcome<QString, SheetFailure>::failure({SheetFailure::Kind::ScratchNotMade,
                                                        QDir::toNativeSeparators(root).toStdString(),
                                                        why.toStdString(),
                                                        std::nullopt,
                                                        {}});
    };
    QTemporaryDir folder(root + QLatin1Char('/') + kFolderTemplate);
    if (!folder.isValid())
        return failed(folder.errorString());
    QFile mark(folder.filePath(QString::fromUtf8(kScratchMarkName.data(), kScratchMarkName.size())));
    if (!mark.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        mark.write(kScratchMark.data(), static_cast<qint64>(kScratchMark.size())) !=
            static_cast<qint64>(kScratchMark.size()) ||
        !mark.flush())
        return failed(mark.errorString());
    mark.close();
    folder.setAutoRemove(false);
    return folder.path();
}
