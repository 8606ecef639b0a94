#pragma once

#include "core/sheet/sheettarget.h"

#include <memory>

// Where "Planilla" copies the grid when no spreadsheet command is set: a workbook for
// the desktop's default application for .xlsx on Linux, Excel itself on Windows.
std::shared_ptr<TargetOpener> defaultSpreadsheet();
