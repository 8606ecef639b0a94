/*
 * Builds each row purely from its index, so programs that ask for the same number of rows work on
 * identical cells. makeRow hashes the index with mix, cuts the date, time, user and product out of
 * that one value, then hashes again for every measurement. Nothing is kept between calls, so rows
 * can be made in any order.
 */
#pragma once

#include "common/fieldvalue.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// Deterministic rows shaped like the search's: padded database texts with accents, a
// date text, measurements with three decimals, about a fifth of them NULL and a few
// very large. The export race fills its grid from these, and its peer writes the same cells.
namespace benchrows {

inline constexpr int kColumns = 16;
using Row = std::array<FieldValue, kColumns>;

// Unsigned arithmetic wraps and each step can be undone, so different inputs never give the same
// result.
inline std::uint64_t mix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// The width counts bytes, not letters, and longer text is cut.
inline std::string padded(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

inline void makeRow(Row& r, long i)
{
    static const char* const kinds[] = {"Pintura látex",  "Esmalte sintético",          "Barniz marítimo",
                                        "Antióxido",      "Impermeabilizante acrílico", "Diluyente",
                                        "Fondo sellador", "Laca poliuretánica"};
    static const char* const colours[] = {"blanco",      "negro",        "gris perla",
                                          "azul océano", "verde inglés", "marrón café"};
    static const char* const users[] = {"jperez", "mgonzález", "laboratorio", "rfernández", "ana.muñoz"};
    const std::uint64_t h = mix(static_cast<std::uint64_t>(i));
    const long product = static_cast<long>(h % 5000);
    char buf[96];

    r[0] = FieldValue::number(static_cast<double>(i + 1));
    // Days stop at 28 so the date exists in every month; 336 is 28 * 12, which keeps the year
    // independent of both.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", static_cast<int>(h % 28) + 1, static_cast<int>(h / 28 % 12) + 1,
                  2015 + static_cast<int>(h / 336 % 10));
    r[1] = FieldValue::text(buf);
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(h / 7 % 24), static_cast<int>(h / 11 % 60),
                  static_cast<int>(h / 13 % 60));
    r[2] = FieldValue::text(buf);
    r[3] = FieldValue::text(padded(users[h / 17 % 5], 20));
    // Code, suffix and description all follow from product: 13 gives P00013, 006 and "Diluyente
    // negro 13".
    std::snprintf(buf, sizeof buf, "P%05ld", product);
    r[4] = FieldValue::text(padded(buf, 15));
    std::snprintf(buf, sizeof buf, "%03ld", product % 7);
    r[5] = FieldValue::text(buf);
    std::snprintf(buf, sizeof buf, "%s %s %ld", kinds[product % 8], colours[product / 8 % 6], product);
    r[6] = FieldValue::text(padded(buf, 60));
    for (int m = 0; m < 9; ++m) {
        const std::uint64_t v = mix(h + static_cast<std::uint64_t>(m) * 0x51ed27ULL);
        // Ordinary values run from -1000.000, when the remainder is 0, to 98999.999.
        if (v % 5 == 0)
            r[7 + m] = FieldValue();
        else if (v % 20011 == 3)
            r[7 + m] = FieldValue::number(987654321.125);
        else
            r[7 + m] = FieldValue::number(static_cast<double>(static_cast<long>(v / 5 % 100000000) - 1000000) / 1000.0);
    }
}

}  // namespace benchrows
