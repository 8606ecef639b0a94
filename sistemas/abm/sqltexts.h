#pragma once

#include <string>
#include <string_view>

// The search's two statements; `escapedCode` is already escaped for a quoted literal.
std::string configurationQuery(std::string_view escapedCode);
std::string resultQuery(std::string_view escapedCode, std::string_view desdeDigits, std::string_view hastaDigits,
                        std::string_view orderBy);

inline constexpr char kCatalogueQuery[] =
    "select desc_ensayo, codi_ensayo from ensayos_configuracion order by desc_ensayo";
