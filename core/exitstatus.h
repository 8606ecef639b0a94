#pragma once

// What the program ends with, for the scripts that run it: `ensayos --export` and
// `ensayos --list-assays` with each, a window's start-up that fails with the status of
// the same failure. The manual page lists them.
enum class ExportStatus : int {
    Done = 0,
    Failed = 1,       // the settings, the keyring's password
    Usage = 2,        // options, or an assay code the catalogue lacks
    WrongCode = 3,    // the access code read from standard input is not the one
    NoServer = 4,     // no server answered, or the database could not be selected
    BrokenReply = 5,  // a statement failed: the link was lost, a reply malformed or refused
    NotWritable = 6,  // the workbook could not be written where it was asked for
    Interrupted = 7,  // Ctrl+C, SIGTERM or SIGHUP (Ctrl+Break, a console's close on Windows)
    SignOn = 8,       // ServerLogin=kerberos: no ticket or an expired one, the account, a plugin
};
