#pragma once

#include "common/outcome.h"

#include <string>

// The access code is never stored, only its libsodium argon2id hash.

// The typed code, already trimmed, against the stored hash: same length, same
// characters, case distinct.
bool accessCodeMatches(const std::string& accessCodeHash, const std::string& typed);

// The hash to store as AccessCodeHash, or why there is none (Spanish). The code has
// the form of three capital letters and four digits.
Outcome<std::string> hashAccessCode(const std::string& code);

// Whether a stored text has the form of such a hash.
bool looksLikeAccessCodeHash(const std::string& text);
