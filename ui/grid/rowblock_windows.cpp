#include "ui/grid/rowblock.h"

// Large pages on Windows need a right that users do not have; plain memory it is.
RowBlock newRowBlock(std::size_t bytes) { return RowBlock(new char[bytes]); }

void RowBlockRelease::operator()(char* block) const { delete[] block; }
