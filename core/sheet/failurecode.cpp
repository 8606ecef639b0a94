#include "core/sheet/failurecode.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

constexpr std::array<std::pair<std::uint32_t, const char*>, 20> kNamedFailures{{
    {0x80004001, "E_NOTIMPL"},
    {0x8000FFFF, "E_UNEXPECTED"},
    {0x80020001, "DISP_E_UNKNOWNINTERFACE"},
    {0x80020003, "DISP_E_MEMBERNOTFOUND"},
    {0x80020004, "DISP_E_PARAMNOTFOUND"},
    {0x80020005, "DISP_E_TYPEMISMATCH"},
    {0x80020006, "DISP_E_UNKNOWNNAME"},
    {0x80020007, "DISP_E_NONAMEDARGS"},
    {0x80020008, "DISP_E_BADVARTYPE"},
    {0x80020009, "DISP_E_EXCEPTION"},
    {0x8002000A, "DISP_E_OVERFLOW"},
    {0x8002000C, "DISP_E_UNKNOWNLCID"},
    {0x8002000E, "DISP_E_BADPARAMCOUNT"},
    {0x8002000F, "DISP_E_PARAMNOTOPTIONAL"},
    {0x8004000E, "OLE_E_WRONGCOMPOBJ"},
    {0x80040151, "REGDB_E_WRITEREGDB"},
    {0x80040154, "REGDB_E_CLASSNOTREG"},
    {0x800401F3, "CO_E_CLASSSTRING"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
}};

}  // namespace

std::string hresultName(std::uint32_t code)
{
    if (code == 0)
        return {};
    for (const auto& [value, name] : kNamedFailures) {
        if (value == code)
            return name;
    }
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(code));
    return hex;
}
