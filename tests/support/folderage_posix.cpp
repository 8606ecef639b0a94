#include "tests/support/folderage.h"

#include <chrono>
#include <filesystem>

void ageFolder(const QString& folder, int hoursAgo)
{
    std::filesystem::last_write_time(folder.toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
}
