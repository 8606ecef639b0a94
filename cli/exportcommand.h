#pragma once

#include <string>

class InterruptWatch;
struct CommandLine;
struct ExportRequest;

// What `ensayos --export` and `ensayos --list-assays` end with, for the scripts that run
// them; the manual page lists them.
enum class ExportStatus : int {
    Done = 0,
    Failed = 1,       // the settings, the keyring's password
    Usage = 2,        // options, or an assay code the catalogue lacks
    WrongCode = 3,    // the access code read from standard input is not the one
    NoServer = 4,     // no server answered, or the database could not be selected
    BrokenReply = 5,  // a statement failed: the link was lost, a reply malformed or refused
    NotWritable = 6,  // the workbook could not be written where it was asked for
    Interrupted = 7,  // Ctrl+C, SIGTERM or SIGHUP (Ctrl+Break, a console's close on Windows)
};

// The search of the command line into the workbook it names, as "Planilla" writes it after
// the same search in the window; no display needed, nothing opened. Messages go to
// standard error, in the window's words where it has them; progress too, on a terminal.
// `interrupts`, watching since the program's start, is told when there is something to
// remove.
ExportStatus exportWorkbook(const CommandLine& line, InterruptWatch& interrupts);

// What an interrupted export says.
std::string interruptedText(const ExportRequest& request);

// Each assay type of the catalogue, its code and its description, one a line.
ExportStatus listAssays(const CommandLine& line);
