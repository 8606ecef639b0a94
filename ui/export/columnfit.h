#pragma once

#include "workbooksheet.h"

#include <cstdint>
#include <string>
#include <vector>

// The text a spreadsheet shows for a number in its General format.
std::string generalNumberText(double number);

// The column width, in character units of the sheet font, that holds a text of
// textPixels without clipping; maxDigitPixels is the widest digit of that font.
double fittedColumnWidth(int textPixels, int maxDigitPixels);

// Fits the columns of one sheet to the widest of their cells as they show in the sheet
// font, as AutoFit does; a column without content keeps its width. An export fits its
// columns one after another, so one pass over the sheet works out every column, and
// that holds until the sheet changes.
class ColumnFitter {
public:
    // Throws SpoolError.
    void autoFit(WorkbookSheet& sheet, int column);

private:
    const WorkbookSheet* sheet_ = nullptr;
    std::uint64_t version_ = 0;
    std::vector<double> widths_;  // 0: no content
};
