#include "tests/support/spanishlocale.h"

const char kSpanishLocale[] = "es_ES.UTF-8";
const char kSpanishLocaleMissing[] = "locale es_ES.UTF-8 missing: run scripts/install-deps";
