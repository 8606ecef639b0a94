#pragma once

#include "workbooksheet.h"

#include <string>

// The text a spreadsheet shows for a number in its General format.
std::string generalNumberText(double number);

// The column width, in character units of the sheet font, that holds a text of
// textPixels without clipping; maxDigitPixels is the widest digit of that font.
double fittedColumnWidth(int textPixels, int maxDigitPixels);

// Fits a column to the widest of its cells as they show in the sheet font, as
// AutoFit does; a column without content keeps its width.
void autoFitColumn(WorkbookSheet& sheet, int column);
