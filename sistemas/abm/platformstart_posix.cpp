#include "platformstart.h"

void prepareForPlatform() {}
