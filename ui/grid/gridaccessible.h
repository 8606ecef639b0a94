#pragma once

class QModelIndex;
class QTableView;

// What a screen reader meets in the results grid: a table of the columns on screen, in
// their order on screen, under their headers. The columns an assay type leaves unused are
// hidden, and so are the row numbers; neither is there to be read out.
//
// Qt's own table counts every column of the model and the hidden row header, so the
// grid's view announces its current and selected cells itself, by the numbering here.
void installGridAccessibility();

// The number of the table's child that stands for the cell at `index`; -1 while its
// column is hidden.
int gridAccessibleChild(const QTableView& view, const QModelIndex& index);
