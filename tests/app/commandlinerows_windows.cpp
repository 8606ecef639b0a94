#include "tests/app/commandlinerows.h"

// cmd.exe's echo keeps quotes and blanks as they are typed: its rows are the others'.
void addShellOnlyCodeRows() {}

void addShellOnlyPasswordRows() {}
