#pragma once

#include "core/table/gridcolumns.h"

#include <array>
#include <string>
#include <string_view>

// The titles of measurements 1 to 9, as the configuration query selects them.
inline constexpr std::array<std::string_view, kMeasurementCount> kTitleFields = {
    "desc_medicion_1", "desc_medicion_2", "desc_medicion_3", "desc_medicion_4", "desc_medicion_5",
    "desc_medicion_6", "desc_medicion_7", "desc_medicion_8", "desc_medicion_9"};

// The search's two statements; `escapedCode` is already escaped for a quoted literal, by
// the connection the statement goes out on (DbSession::StatementWriter).
std::string configurationQuery(std::string_view escapedCode);
std::string resultQuery(std::string_view escapedCode, std::string_view desdeDigits, std::string_view hastaDigits,
                        std::string_view orderBy);

inline constexpr char kCatalogueQuery[] =
    "select desc_ensayo, codi_ensayo from ensayos_configuracion order by desc_ensayo";
