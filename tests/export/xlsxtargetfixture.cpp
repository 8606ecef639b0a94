#include "tests/export/xlsxtargetfixture.h"

#include "tests/support/gridaccess.h"
#include "tests/support/gridrows.h"

#include <QDir>

QStringList contents(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

void fill(GridEnsayos& grid, int rows)
{
    addItems(grid, rows,
             [](int n) { return assayRow(n, "Una descripci\u00f3n de producto bastante larga para llenar"); });
}
