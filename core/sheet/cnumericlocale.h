#pragma once

#include <memory>

// Numbers printed by the C library on this thread use "." as the decimal point while an
// object of this class lives, whatever the user's locale: libxlsxwriter prints numbers
// with it, and under a Spanish locale 1234.5 would go into the file as "1234,5".
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};
