#pragma once

#include <QByteArray>
#include <QString>

#include <map>

// A test's own file, whole: written, a file that cannot be opened failing the test, and
// read back, empty when there is none.
void writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);

// The variables that the lines "export NAME='value'" of a shell file set, such as the
// env file a fixture's script leaves; none when there is no file.
std::map<QString, QString> exportsOf(const QString& path);
