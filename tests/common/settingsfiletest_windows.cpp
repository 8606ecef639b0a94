#include "tests/common/settingsfiletest.h"

void SettingsFileTest::othersMayNotReadItOnThisPlatform() { expectRefused(write(kComplete, true), "icacls"); }

// A pipe with no writer is POSIX's case.
void SettingsFileTest::onlyAFileWillDoOnThisPlatform() {}
