/*
 * Writes shell scripts that tests run as external programs; a script that cannot be written ends
 * the test program.
 */
#include "tests/support/scriptfile.h"

#include <QFile>

void writeScript(const QString& path, const QByteArray& content)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    // Closed before anyone runs it: Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

DescriptorListingViewer writeDescriptorListingViewer(const QString& folder)
{
    const DescriptorListingViewer viewer{folder + "/viewer", folder + "/descriptors"};
    // With exec, ls takes the shell's place and lists its own descriptors, including those
    // inherited from the program that started the script.
    writeScript(viewer.command,
                QStringLiteral("#!/bin/sh\nexec ls -l /proc/self/fd >'%1'\n").arg(viewer.listing).toUtf8());
    return viewer;
}
