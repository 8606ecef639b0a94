#pragma once

#include "workbooksheet.h"

#include <string>

// Writes the sheet as a one-sheet .xlsx whose every cell is in the sheet's font.
// Scratch files go to scratchFolder. Returns an empty text, or what went wrong.
std::string writeXlsxFile(WorkbookSheet& sheet, const std::string& path, const std::string& scratchFolder);
