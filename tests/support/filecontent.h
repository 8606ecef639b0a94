#pragma once

#include <QByteArray>
#include <QString>

// A test's own file, whole: written, a file that cannot be opened failing the test, and
// read back, empty when there is none.
void writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);
