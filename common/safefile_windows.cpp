#include "safefile.h"

#include "widetext_windows.h"

#include <windows.h>

#include <random>

namespace {

std::string lastErrorText()
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = length ? utf8Text({text, length}) : std::string("error ") + std::to_string(GetLastError());
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
}

}  // namespace

std::optional<std::string> readRegularFile(const std::string& path)
{
    // Opening the reparse point itself, not what it points to.
    const HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> content;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        content.emplace();
        char buffer[8192];
        DWORD n = 0;
        while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
            content->append(buffer, n);
    }
    CloseHandle(file);
    return content;
}

Outcome<void> replaceFile(const std::string& path, std::string_view content)
{
    std::random_device random;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = wideText(path + "." + std::to_string(random()) + ".tmp");
        // CREATE_NEW fails on anything already there, a link included. The folder's
        // inherited access list keeps the file to its user.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return Outcome<void>::failure(lastErrorText());
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                    written == content.size();
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), wideText(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const std::string error = lastErrorText();
        DeleteFileW(temporary.c_str());
        return Outcome<void>::failure(error);
    }
    return {};
}
