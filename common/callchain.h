#pragma once

#include <string>

// The chain of calls that leads here, one "Llamado desde: function" line per frame,
// innermost first.
std::string currentCallChain();
