#pragma once

#include "outcome.h"

#include <optional>
#include <string>
#include <string_view>

// The content of a file that is a regular file itself: a link, a folder, a pipe or a
// missing file gives nothing, so nothing planted there is ever read.
std::optional<std::string> readRegularFile(const std::string& path);

// Puts `content` in the place of `path`: written to a new file next to it, made
// exclusively (no link or file in the way is followed) and readable by the user only,
// then renamed over `path`, which replaces a link rather than writing through it.
Outcome<void> replaceFile(const std::string& path, std::string_view content);
