#pragma once

#include "common/outcome.h"
#include "core/sheet/sheettarget.h"

#include <QDateTime>
#include <QString>

#include <memory>

// A workbook file is written in a hidden folder of its own beside its final name and
// moved out under that name once complete, so that its name never stands for half a
// workbook.

// Where a workbook file goes once it is complete.
struct WorkbookPlace {
    QString folder;
    // The file's name in the folder: a file of that name is replaced, once the workbook is
    // complete. When empty, "Planilla" and the moment of the export, under a name that no
    // file has yet: nothing is ever written over.
    QString fileName;
    // The folder is made when missing; otherwise a missing folder is a place that cannot
    // be written.
    bool madeWhenMissing = true;
};

// Where "Planilla" puts its workbook: the folder "Ensayos" among the user's documents,
// where the user's own files live, so that the workbook and whatever the user saves in
// it stay; no folder when the system names no documents folder.
WorkbookPlace documentsPlace();

// "Planilla 2026-12-14 10.31.05.xlsx" for the first `copy`, " (2)" before ".xlsx" for the
// second made in the same second, and on.
QString datedWorkbookName(const QDateTime& when, int copy);

// Whether a workbook may take the place of what stands at `path`: nothing, or a file of
// its own. A link, a folder, a device, a pipe or a socket is never replaced; the failure
// says which it is.
Outcome<void, Standing> replaceable(const QString& path);

// One workbook file while it is written, in a folder of its own that only the user may
// enter, made beside the final name under a hidden name: a folder shared with others
// (a reports folder that a job run as root writes) gives nobody a name to put a link in,
// through which the workbook would be written over someone's file.
class PartialWorkbook {
public:
    // The hidden folder and the empty file in it, for a workbook that will be named
    // `finalName` in `folder`, which must be there. Says why it cannot (FolderNotWritable).
    static Outcome<std::unique_ptr<PartialWorkbook>, SheetFailure> make(const QString& folder,
                                                                        const QString& finalName);
    // Whatever did not take its place goes.
    ~PartialWorkbook();
    PartialWorkbook(const PartialWorkbook&) = delete;
    PartialWorkbook& operator=(const PartialWorkbook&) = delete;

    // Where the writer opens the file.
    QString path() const;
    // The complete file under `name` in the folder, in one step. With `replace`, what
    // stands there is replaced when `replaceable`, and a file of the user's own gives the
    // workbook its mode and group; without, nothing moves when the name is taken, and the
    // result is false. Says why when it cannot (NotSavedAs or Displaced), without the path,
    // which the caller knows.
    Outcome<bool, SheetFailure> moveIntoPlace(const QString& name, bool replace);
    // The file and its folder go at once, from any thread, also while the writer writes.
    void remove();

private:
    struct State;
    explicit PartialWorkbook(std::unique_ptr<State> state);
    // The hidden folder's name for `finalName`: a dot, the name, a dot and six hex digits
    // drawn anew each time, tried up to kHiddenNameAttempts times while another is taken.
    static QString hiddenName(const QString& finalName);
    static constexpr int kHiddenNameAttempts = 100;
    std::unique_ptr<State> state_;
};
