#pragma once

#include "tests/support/filecontent.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

// What the tests of the scratch folders share.

enum class Mark {
    Ours,          // made by makeScratchFolder
    None,          // a folder of the user's
    OtherContent,  // a file of the mark's name that the program did not write
    SameLength,    // the same, as long as the mark
    LinkToAMark,   // the mark's name a link to a real mark
    FolderALink,   // the folder's name a link to a marked folder elsewhere
    OtherUser,     // a marked folder of another user
};
Q_DECLARE_METATYPE(Mark)

extern const QString kMarkName;

QByteArray markContent();

// A marked folder as an export makes it, its mark last changed `hoursAgo` before the
// file system's now.
QString ownFolder(const QString& root, int hoursAgo);

// The platform's part (scratchfolders_posix.cpp, scratchfolders_windows.cpp).
// The rows of onlyTheProgramsOwnStaleFoldersGo that need POSIX links and owners: none on
// Windows.
void addLinkAndOwnerCases();
// Gives `folder` to another user, as the OtherUser row asks; only root may.
bool giveToAnotherUser(const QString& folder);
