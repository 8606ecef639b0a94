#include "core/sheet/workbookfile.h"

#include <QRandomGenerator>
#include <QStandardPaths>

WorkbookPlace documentsPlace()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    return {documents + QStringLiteral("/Ensayos"), {}};
}

QString datedWorkbookName(const QDateTime& when, int copy)
{
    // Windows allows no colon in a file name.
    const QString name = QStringLiteral("Planilla ") + when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    return copy <= 1 ? name + QStringLiteral(".xlsx") : QStringLiteral("%1 (%2).xlsx").arg(name).arg(copy);
}

QString PartialWorkbook::hiddenName(const QString& finalName)
{
    const QString drawn = QString::number(QRandomGenerator::global()->generate() % 0x1000000, 16);
    return QLatin1Char('.') + finalName + QLatin1Char('.') + drawn.rightJustified(6, QLatin1Char('0'));
}
