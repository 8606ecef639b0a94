#pragma once

// Private to the data layer.

#include <mysql.h>

// Marks the connection's socket so that no program started later inherits it: a
// spreadsheet that outlives us would otherwise hold our session open on the server.
void keepFromChildProcesses(MYSQL* handle);
