#pragma once

// A calendar date of years 0 to 9999, or the empty date that stands for no date at all.
// QDate has no year 0 and its null date compares oddly, so the program keeps its own.
struct Date {
    int year = 0;
    int month = 0;  // 0 only in the empty date
    int day = 0;

    static constexpr Date empty() { return {}; }
    constexpr bool isEmpty() const { return month == 0; }
    friend constexpr bool operator==(const Date&, const Date&) = default;

    // Gregorian rule, years 0 to 9999.
    static constexpr bool isValid(int y, int m, int d)
    {
        if (y < 0 || y > 9999 || m < 1 || m > 12 || d < 1)
            return false;
        constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
    }
};
