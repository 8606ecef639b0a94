#include "core/sheet/cnumericlocale.h"

#include <clocale>
#include <locale.h>
#include <string>

struct CNumericLocale::Saved {
    int perThread = -1;  // what _configthreadlocale said before
    std::string numeric;
};

// The C runtime keeps one locale for the process unless a thread asks for its own.
CNumericLocale::CNumericLocale() : saved_(std::make_unique<Saved>())
{
    saved_->perThread = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    if (saved_->perThread == -1)
        return;
    if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
        saved_->numeric = current;
    std::setlocale(LC_NUMERIC, "C");
}

CNumericLocale::~CNumericLocale()
{
    if (saved_->perThread == -1)
        return;
    if (!saved_->numeric.empty())
        std::setlocale(LC_NUMERIC, saved_->numeric.c_str());
    if (saved_->perThread != _ENABLE_PER_THREAD_LOCALE)
        _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
}
