#pragma once

// How the program logs on to the server.
enum class LoginMethod {
    Password,  // the account's password, from a settings file or the keyring
    Kerberos,  // the user's own logon: a Kerberos ticket, or Windows' domain logon
};
