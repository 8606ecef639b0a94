#pragma once

// The C library's name of the locale of Spain, whose decimal point is a comma, and what
// to do on a machine that lacks it.
extern const char kSpanishLocale[];
extern const char kSpanishLocaleMissing[];
