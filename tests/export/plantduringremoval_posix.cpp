#include "tests/export/plantduringremoval.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace {

std::function<void()> pending;

}  // namespace

void plantBeforeNextRemoval(std::function<void()> plant) { pending = std::move(plant); }

// Takes the place of the C library's unlinkat for this test program, the export's code
// linked into it included.
extern "C" int unlinkat(int folder, const char* name, int flags)
{
    if (pending)
        std::exchange(pending, nullptr)();
    return static_cast<int>(::syscall(SYS_unlinkat, folder, name, flags));
}
