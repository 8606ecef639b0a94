#include "tests/export/scratchfolders.h"

// Windows' links need a privilege, and its owners an administrator's, that the tests do
// not take: no row asks for either.
void addLinkAndOwnerCases() {}

bool giveToAnotherUser(const QString&) { return false; }
