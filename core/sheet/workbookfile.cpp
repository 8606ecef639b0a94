#include "core/sheet/workbookfile.h"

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
