#include "common/processend.h"

#include <cstdio>
#include <cstdlib>

void endProcess()
{
    std::fflush(nullptr);
    std::_Exit(0);
}
