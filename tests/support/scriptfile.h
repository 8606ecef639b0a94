#pragma once

#include <QByteArray>
#include <QString>

// Writes an executable script at `path` (POSIX).
void writeScript(const QString& path, const QByteArray& content);

// A spreadsheet program for the tests: a script in `folder` that writes the list of its
// open descriptors (ls -l /proc/self/fd) to the returned listing and ends. The script's
// path is the command.
struct DescriptorListingViewer {
    QString command;
    QString listing;
};
DescriptorListingViewer writeDescriptorListingViewer(const QString& folder);
