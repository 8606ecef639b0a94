#include "sistemas/abm/platformstart.h"

void prepareForPlatform() {}
