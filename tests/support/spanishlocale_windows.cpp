#include "tests/support/spanishlocale.h"

const char kSpanishLocale[] = "Spanish_Spain.1252";
const char kSpanishLocaleMissing[] = "no Spanish locale";
