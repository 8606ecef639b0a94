#pragma once

#include "common/outcome.h"

#include <string>

// Adds an entry at the top of the error log at logPath ("ErrorLog.htm" in the current
// folder for the program). The old log is read only when it is a regular file, and the
// new one replaces it without following a link planted in its place.
Outcome<void, std::string> appendErrorLog(const std::string& logPath, const std::string& description,
                                          const std::string& callChain);

// Adds the entry to ErrorLog.htm in the current folder, or, when that folder cannot be
// written, in the user's own data folder (~/.local/share/ensayos,
// %LOCALAPPDATA%\ensayos); the path written, empty when neither could be.
std::string logErrorEntry(const std::string& description, const std::string& callChain);

// The end of every unexpected run-time error: log, stop box "Error de Programa" (which
// says where the entry went when not to the current folder), process ends with exit
// code 0.
[[noreturn]] void reportUnexpectedError(const std::string& description, const std::string& callChain);
