#include "sistemas/abm/platformstart.h"

#include "common/widetext_windows.h"

#include <QByteArray>
#include <QtGlobal>

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

// How many bytes at the end of `text` begin a character whose other bytes have not
// come yet.
std::size_t incompleteEnd(std::string_view text)
{
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// A stream's text for a console goes to it as UTF-16 through WriteConsoleW, which shows
// every accent whatever the console's code page: the program's UTF-8 bytes would be
// read in that code page ("configuraciÃ³n"). Text that a program with a console sends
// to a file or a pipe is read in the console's code page too (more, find, type), so it
// goes in that code page, through the stream's own buffer, which ends its lines as
// files on Windows end them. While it lives it is the stream's buffer; the streams are
// flushed after every static object has gone, so it gives the stream its own buffer
// back when it goes.
class TextOutput : public std::streambuf {
public:
    // To `console`, or when there is none to the stream's own buffer in `codePage`.
    TextOutput(std::ostream& stream, HANDLE console, UINT codePage)
        : stream_(stream),
          console_(console),
          codePage_(codePage),
          original_(stream.rdbuf(this))
    {}
    ~TextOutput() override { stream_.rdbuf(original_); }
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return write(&byte, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        return write(text, static_cast<std::size_t>(count)) ? count : 0;
    }
    int sync() override { return console_ ? 0 : original_->pubsync(); }

private:
    bool write(const char* text, std::size_t count)
    {
        pending_.append(text, count);
        const std::size_t whole = pending_.size() - incompleteEnd(pending_);
        // A console starts a new line at a line feed by itself.
        const std::wstring wide = wideText(std::string_view(pending_).substr(0, whole));
        pending_.erase(0, whole);
        if (!console_)
            return toCodePage(wide);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            if (!WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written,
                               nullptr) ||
                written == 0)
                return false;
            done += written;
        }
        return true;
    }

    // A character the code page lacks becomes its best fit, or "?".
    bool toCodePage(const std::wstring& wide)
    {
        if (wide.empty())
            return true;
        const int size =
            WideCharToMultiByte(codePage_, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(codePage_, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                            nullptr);
        return original_->sputn(bytes.data(), size) == size;
    }

    std::ostream& stream_;
    HANDLE console_;
    UINT codePage_;
    std::streambuf* original_;
    std::string pending_;
};

// The console a C stream writes to; none when it goes to a file or a pipe.
HANDLE consoleOf(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

void prepareForPlatform()
{
    // Output redirected to a file or a pipe already has a handle; a console does not.
    if (!GetStdHandle(STD_OUTPUT_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
        std::freopen("CONIN$", "r", stdin);
    }
    // ensayos.com always has a console; ensayos.exe one it was started from, if any.
    const UINT codePage = GetConsoleWindow() ? GetConsoleOutputCP() : CP_UTF8;
    const bool recode = codePage != 0 && codePage != CP_UTF8;
    if (HANDLE console = consoleOf(stdout); console || recode) {
        static TextOutput out(std::cout, console, codePage);
    }
    if (HANDLE console = consoleOf(stderr); console || recode) {
        static TextOutput err(std::cerr, console, codePage);
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:dpiawareness=0"));
}

std::unique_ptr<QGuiApplication> noWindowApplication(int& argc, char** argv)
{
    return std::make_unique<QGuiApplication>(argc, argv);
}

BlankCause pipedBlankCause() { return BlankCause::CmdEcho; }
