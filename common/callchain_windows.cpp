#include "common/callchain.h"

#include "common/widetext_windows.h"

#include <windows.h>

#include <cstdio>

// The mingw toolchain leaves no symbols that the program could read at run time, so a
// frame is named by its module and the offset within it, which a developer turns into
// a function with the unstripped build (addr2line -e ensayos.exe).
std::string currentCallChain()
{
    void* frames[62];
    // Skip this function's own frame.
    const USHORT count = CaptureStackBackTrace(1, 62, frames, nullptr);
    std::string out;
    for (USHORT i = 0; i < count; ++i) {
        HMODULE module = nullptr;
        std::string name = "?";
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(frames[i]), &module)) {
            wchar_t path[MAX_PATH];
            const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
            std::wstring_view file(path, length);
            const auto slash = file.find_last_of(L"\\/");
            name = utf8Text(slash == std::wstring_view::npos ? file : file.substr(slash + 1));
        }
        char offset[32];
        std::snprintf(offset, sizeof offset, "+0x%llx",
                      static_cast<unsigned long long>(static_cast<const char*>(frames[i]) -
                                                      reinterpret_cast<const char*>(module)));
        out += "Llamado desde: " + name + offset + '\n';
    }
    return out;
}
