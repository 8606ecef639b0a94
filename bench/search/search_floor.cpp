// The floor of the search race: the result statement through Connector/C alone, every
// row fetched and every byte of it read; stored on the client first, or with --stream
// read one row at a time as it arrives.
//   search_floor [--stream] SQL_FILE
// Prints "rows=N server_s=T total_s=T checksum=C"; server_s covers mysql_query and the
// transfer: mysql_store_result, or the whole reading of a streamed result.

#include "bench/search/benchenv.h"

#include <mysql.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv)
{
    const bool streamed = argc == 3 && std::string(argv[1]) == "--stream";
    if (argc != 2 && !streamed) {
        std::fprintf(stderr, "usage: search_floor [--stream] SQL_FILE\n");
        return 2;
    }
    const auto start = bench::Clock::now();
    const std::string sql = bench::readFile(argv[argc - 1]);
    MYSQL* connection = mysql_init(nullptr);
    if (!mysql_real_connect(connection, bench::env("ENSAYOS_TEST_DB_HOST", "127.0.0.1").c_str(),
                            bench::env("ENSAYOS_TEST_DB_USER").c_str(), bench::env("ENSAYOS_TEST_DB_PASSWORD").c_str(),
                            "tarvo", bench::envPort(), nullptr, 0) ||
        mysql_set_character_set(connection, "utf8mb4") != 0) {
        std::fprintf(stderr, "search_floor: %s\n", mysql_error(connection));
        return 1;
    }

    const auto queryStart = bench::Clock::now();
    if (mysql_query(connection, sql.c_str()) != 0) {
        std::fprintf(stderr, "search_floor: %s\n", mysql_error(connection));
        return 1;
    }
    MYSQL_RES* result = streamed ? mysql_use_result(connection) : mysql_store_result(connection);
    if (!result) {
        std::fprintf(stderr, "search_floor: %s\n", mysql_error(connection));
        return 1;
    }
    auto transferred = bench::Clock::now();

    const unsigned fields = mysql_num_fields(result);
    std::uint64_t checksum = 0;
    unsigned long long rows = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned i = 0; i < fields; ++i) {
            if (!row[i]) {
                checksum = checksum * 31 + 1;
                continue;
            }
            for (unsigned long b = 0; b < lengths[i]; ++b)
                checksum = checksum * 31 + static_cast<unsigned char>(row[i][b]);
        }
        ++rows;
    }
    if (streamed)
        transferred = bench::Clock::now();
    mysql_free_result(result);
    mysql_close(connection);
    const auto end = bench::Clock::now();
    std::printf("rows=%llu server_s=%.6f total_s=%.6f checksum=%llu\n", rows, bench::seconds(queryStart, transferred),
                bench::seconds(start, end), static_cast<unsigned long long>(checksum));
    return 0;
}
