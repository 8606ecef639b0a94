#include "common/processend.h"

#include <cstdio>
#include <cstdlib>

namespace {

AtProcessEnd* latest = nullptr;
bool ending = false;

}  // namespace

AtProcessEnd::AtProcessEnd(std::function<void()> step) : step_(std::move(step)), earlier_(latest) { latest = this; }

AtProcessEnd::~AtProcessEnd()
{
    for (AtProcessEnd** at = &latest; *at; at = &(*at)->earlier_)
        if (*at == this) {
            *at = earlier_;
            break;
        }
}

void endProcess(int exitCode)
{
    // A step that itself ends the process (an error while ending) ends it for good.
    if (!ending) {
        ending = true;
        while (latest) {
            AtProcessEnd* step = latest;
            latest = step->earlier_;
            step->step_();
        }
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
