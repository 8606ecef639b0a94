#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string>

// The parts of a zip file (a workbook is one) by their names, each one unpacked; none
// when the file is no zip this can read (stored or deflated parts only).
std::optional<std::map<std::string, QByteArray>> zipParts(const QString& path);
