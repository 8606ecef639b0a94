#pragma once

#include <functional>

// Runs `plant` once, right before the next file or folder is removed by name from a
// folder's descriptor (unlinkat): the moment between a removal's checks and its acts,
// made deterministic for a test. POSIX only.
void plantBeforeNextRemoval(std::function<void()> plant);
