#pragma once

#include <cstdint>
#include <string>

inline constexpr std::uint32_t kClassStringFailure = 0x800401F3;  // CO_E_CLASSSTRING

// The Windows SDK name of an automation failure code, "0x" and eight lower-case hex
// digits for a code without a name here, "" for 0.
std::string hresultName(std::uint32_t code);
