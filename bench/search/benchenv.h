#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

// The private server's settings as scripts/db-start writes them, and the timing
// helpers shared by the search race's programs.
namespace bench {

inline std::string env(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

inline unsigned envPort()
{
    return static_cast<unsigned>(std::strtoul(env("ENSAYOS_TEST_DB_PORT", "3306").c_str(), nullptr, 10));
}

// The statement to race, as the runner wrote it.
inline std::string readFile(const char* path)
{
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

using Clock = std::chrono::steady_clock;
inline double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace bench
