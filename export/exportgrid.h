#pragma once

#include "export/sheettarget.h"
#include "ui/grid/gridensayos.h"

#include <QWidgetList>

#include <functional>
#include <string>

// Copies the grid into a new workbook: the header texts and rows of the range that the
// arguments settle, in the order of the columns on screen, then the workbook is shown.
// `mostDataRows` is the sheet's limit; rows past it are left out and counted in a message.
// The copy is long work (blockingcall.h): it shows its progress past a second and can be
// cancelled, leaving nothing behind; `liveControls` stay usable meanwhile.
void exportGrid(GridEnsayos& grid, const ToExcelArguments& arguments, TargetOpener& opener,
                int mostDataRows = kMostDataRows, const std::function<QWidgetList()>& liveControls = {});

// The export as the program wires it: a workbook file handed to spreadsheetCommand (the
// desktop's default application when empty); on Windows without a command, Excel itself.
GridEnsayos::Exporter makeGridExporter(const std::string& spreadsheetCommand,
                                       std::function<QWidgetList()> liveControls = {});
