#include "tests/export/scratchfolders.h"

#include "core/sheet/temporaryfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <filesystem>

const QString kMarkName = QString::fromUtf8(kScratchMarkName.data(), static_cast<qsizetype>(kScratchMarkName.size()));

QByteArray markContent() { return QByteArray(kScratchMark.data(), static_cast<qsizetype>(kScratchMark.size())); }

QString ownFolder(const QString& root, int hoursAgo)
{
    const Outcome<QString, SheetFailure> made = makeScratchFolder(root);
    if (!made)
        return {};
    std::filesystem::last_write_time(QDir(*made).filePath(kMarkName).toStdWString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    return *made;
}
