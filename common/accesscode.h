#pragma once

#include "common/outcome.h"

#include <string>
#include <string_view>

// The access code is never stored, only its libsodium argon2id hash.

// The typed code, already trimmed, against the stored hash: same length, same
// characters, case distinct. Neither takes a copy of the code.
bool accessCodeMatches(const std::string& accessCodeHash, std::string_view typed);

// The hash to store as AccessCodeHash, or why there is none (Spanish). The code has
// the form of three capital letters and four digits.
Outcome<std::string, std::string> hashAccessCode(std::string_view code);

// Whether a stored text has the form of such a hash.
bool looksLikeAccessCodeHash(const std::string& text);
