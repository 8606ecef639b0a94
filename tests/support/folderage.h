#pragma once

#include <QString>

// Sets the last change of the folder itself, as if nothing happened in it since.
void ageFolder(const QString& folder, int hoursAgo);
