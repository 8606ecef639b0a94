#include "tests/export/scratchfolders.h"

#include <QFile>
#include <QTest>

#include <unistd.h>

void addLinkAndOwnerCases()
{
    QTest::newRow("the mark a link to a mark") << "ensayos-Lnk001" << Mark::LinkToAMark << "" << 48 << 48 << false;
    QTest::newRow("the folder a link to an export's folder")
        << "ensayos-Lnk002" << Mark::FolderALink << "" << 48 << 48 << false;
    QTest::newRow("another user's marked folder") << "ensayos-Otr002" << Mark::OtherUser << "" << 48 << 48 << false;
}

bool giveToAnotherUser(const QString& folder)
{
    return ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
}
