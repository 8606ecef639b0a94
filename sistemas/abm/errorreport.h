#pragma once

#include <string>

// Adds an entry at the top of "ErrorLog.htm" in the current directory.
// Returns false when the file cannot be written; the report goes on regardless.
bool appendErrorLog(const std::string& logPath, const std::string& description, const std::string& callChain);

// The end of every unexpected run-time error: log, stop box "Error de Programa",
// process ends with exit code 0.
[[noreturn]] void reportUnexpectedError(const std::string& description, const std::string& callChain);
