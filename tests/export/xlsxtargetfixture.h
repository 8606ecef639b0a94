#pragma once

#include "core/sheet/workbookviewer.h"

#include <QString>
#include <QStringList>

class GridEnsayos;

// What the tests of the workbook file share.

// A viewer that keeps the paths it was asked to open and opens nothing.
class KeepingViewer : public WorkbookViewer {
public:
    bool available() const override { return true; }
    Outcome<void, SheetFailure> open(const QString& path) override
    {
        paths << path;
        return {};
    }
    QStringList paths;
};

// Everything in `folder`, hidden files included.
QStringList contents(const QString& folder);

// `rows` assay rows in `grid`, their descriptions long enough to fill a column.
void fill(GridEnsayos& grid, int rows);
