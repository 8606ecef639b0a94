#include "core/sheet/cnumericlocale.h"

#include <locale.h>

struct CNumericLocale::Saved {
    locale_t c = nullptr;
    locale_t previous = nullptr;
};

CNumericLocale::CNumericLocale() : saved_(std::make_unique<Saved>())
{
    saved_->c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (saved_->c)
        saved_->previous = uselocale(saved_->c);
}

CNumericLocale::~CNumericLocale()
{
    if (saved_->c) {
        uselocale(saved_->previous);
        freelocale(saved_->c);
    }
}
