#include "cli/passwordinput.h"

#include "common/widetext_windows.h"

#include <windows.h>

#include <atomic>

std::string utf8Line(const std::string& line)
{
    if (line.empty() ||
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()), nullptr, 0) > 0)
        return line;
    // No console of its own: the code page a console of this PC starts with.
    UINT codePage = GetConsoleCP();
    if (codePage == 0)
        codePage = GetOEMCP();
    const int size = MultiByteToWideChar(codePage, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, line.data(), static_cast<int>(line.size()), wide.data(), size);
    return utf8Text(wide);
}

struct HiddenTyping::State {
    HANDLE console = nullptr;
    bool opened = false;  // a handle of our own, closed at the end
    DWORD saved = 0;
    bool active = false;
};

namespace {

// The console keeps its mode after the program: Ctrl+C, Ctrl+Break or closing the
// console give the echo back first, then go on to the next handler (the work's, or the
// one that ends the program). One prompt at a time; the handler has no other way to it.
std::atomic<HANDLE> hiddenConsole{nullptr};
std::atomic<DWORD> echoingMode{0};

BOOL WINAPI echoBack(DWORD)
{
    if (const HANDLE console = hiddenConsole.load())
        SetConsoleMode(console, echoingMode);
    return FALSE;
}

}  // namespace

HiddenTyping::HiddenTyping() : state_(std::make_unique<State>())
{
    // Started from a console without handles of its own, the program reads the console
    // it attached to (platformstart_windows.cpp); its mode is set through a handle of it.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input) {
        input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        state_->opened = input != INVALID_HANDLE_VALUE;
    }
    state_->console = input;
    if (input && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &state_->saved)) {
        echoingMode = state_->saved;
        hiddenConsole = input;
        SetConsoleCtrlHandler(echoBack, TRUE);
        state_->active = SetConsoleMode(input, state_->saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
}

HiddenTyping::~HiddenTyping()
{
    if (hiddenConsole.load() == state_->console) {
        SetConsoleCtrlHandler(echoBack, FALSE);
        hiddenConsole = nullptr;
    }
    if (state_->active)
        SetConsoleMode(state_->console, state_->saved);
    if (state_->opened)
        CloseHandle(state_->console);
}

bool HiddenTyping::atTerminal() const { return state_->active; }
