#pragma once

#include "core/exitstatus.h"

class InterruptWatch;
struct CommandLine;

// The search of the command line into the workbook it names, as "Planilla" writes it after
// the same search in the window; no display needed, nothing opened. Messages go to
// standard error, in the window's words where it has them; progress too, on a terminal.
// `interrupts`, watching since the program's start, is told when there is something to
// remove.
ExportStatus exportWorkbook(const CommandLine& line, InterruptWatch& interrupts);

// Each assay type of the catalogue, its code and its description, one a line.
ExportStatus listAssays(const CommandLine& line);
