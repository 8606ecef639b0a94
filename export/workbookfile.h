#pragma once

#include "common/outcome.h"

#include <QDateTime>
#include <QString>

// A workbook file is written under a temporary name beside its final one and renamed once
// complete, so that its name never stands for half a workbook.

// Where a workbook file goes once it is complete.
struct WorkbookPlace {
    QString folder;  // made when missing
    // The file's name in the folder: a file of that name is replaced, once the workbook is
    // complete. When empty, "Planilla" and the moment of the export, under a name that no
    // file has yet: nothing is ever written over.
    QString fileName;
};

// Where "Planilla" puts its workbook: the folder "Ensayos" among the user's documents,
// where the user's own files live, so that the workbook and whatever the user saves in
// it stay; no folder when the system names no documents folder.
WorkbookPlace documentsPlace();

// "Planilla 2026-12-14 10.31.05.xlsx" for the first `copy`, " (2)" before ".xlsx" for the
// second made in the same second, and on.
QString datedWorkbookName(const QDateTime& when, int copy);

// Gives the file `from` the name `to` in the same folder, in one step. With `replace`, a
// file named `to` is replaced; without, nothing moves when there is one, and the result is
// false. Says why when it cannot.
Outcome<bool> moveIntoPlace(const QString& from, const QString& to, bool replace);
