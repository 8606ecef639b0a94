#pragma once

#include "common/outcome.h"
#include "common/secret.h"

#include <string>

// The server's password in the system's keyring (the Secret Service on Linux, the
// Credential Manager on Windows), so that no settings file, backup or copy of the
// profile carries it. One entry per account and server: two servers keep two passwords.

struct ServerAccount {
    std::string user;
    std::string address;
    unsigned port = 3306;
};

// The entry's name, "usuario@servidor:3306": it says all three.
std::string keyringEntryName(const ServerAccount& account);

// Where the password goes, as messages say it: "el llavero del sistema (Secret Service)".
std::string keyringName();

enum class KeyringProblem {
    NotFound,   // the keyring answered and holds no such entry
    NoKeyring,  // no keyring answered
    Refused,    // the keyring answered and refused access
    Locked,     // the keyring is locked, and was not unlocked when asked
};

struct KeyringFailure {
    KeyringProblem problem;
    std::string detail;  // the keyring's own words, for the terminal; never a secret
};

Outcome<Secret, KeyringFailure> readKeyringPassword(const ServerAccount& account);
Outcome<void, KeyringFailure> storeKeyringPassword(const ServerAccount& account, const Secret& password);
Outcome<void, KeyringFailure> forgetKeyringPassword(const ServerAccount& account);
