#pragma once

#include <string_view>

// What the platforms' removal of scratch folders shares.

// The name QTemporaryDir gives a scratch folder: "ensayos-" and six letters or digits.
bool isScratchFolderName(std::string_view name);

// Nothing in a scratch folder changed for this long: no export is writing there.
inline constexpr long long kScratchStaleAfterSeconds = 24 * 60 * 60;
