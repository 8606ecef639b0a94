#include "common/accesscode.h"

#include <sodium.h>

#include <algorithm>

namespace {

bool sodiumReady() { return sodium_init() >= 0; }

bool isCodeForm(std::string_view code)
{
    return code.size() == 7 &&
           std::all_of(code.begin(), code.begin() + 3, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
           std::all_of(code.begin() + 3, code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every search checks the code, each step through the assay list included, so the cost
// is argon2id's recommended minimum (19 MiB, two passes, about 20 ms here) rather than
// libsodium's interactive preset (64 MiB, about 80 ms). The parameters travel in the
// stored line, so a hash made with others still verifies.
constexpr unsigned long long kHashPasses = 2;
constexpr std::size_t kHashMemoryBytes = std::size_t(19) << 20;

}  // namespace

bool looksLikeAccessCodeHash(const std::string& text)
{
    return text.rfind("$argon2", 0) == 0 && text.size() < crypto_pwhash_STRBYTES;
}

bool accessCodeMatches(const std::string& accessCodeHash, std::string_view typed)
{
    if (!sodiumReady() || !looksLikeAccessCodeHash(accessCodeHash))
        return false;
    // crypto_pwhash_str_verify wants a NUL-terminated buffer of this size.
    char stored[crypto_pwhash_STRBYTES] = {};
    accessCodeHash.copy(stored, accessCodeHash.size());
    return crypto_pwhash_str_verify(stored, typed.data(), typed.size()) == 0;
}

Outcome<std::string, std::string> hashAccessCode(std::string_view code)
{
    if (!isCodeForm(code))
        return Outcome<std::string, std::string>::failure(
            "La clave de acceso debe tener tres letras may\u00fasculas seguidas de cuatro d\u00edgitos.");
    if (!sodiumReady())
        return Outcome<std::string, std::string>::failure("No se puede iniciar libsodium.");
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, code.data(), code.size(), kHashPasses, kHashMemoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return Outcome<std::string, std::string>::failure(
            "No hay memoria suficiente para calcular el resumen de la clave.");
    return std::string(out);
}
