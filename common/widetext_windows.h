#pragma once

#include <string>
#include <string_view>

// UTF-8 to the wide text of the Windows API, and back.
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);
