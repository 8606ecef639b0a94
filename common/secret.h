#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QString;

// A password in memory that a core dump and the swap leave out (libsodium's guarded
// allocation, locked and marked not to be dumped), wiped when it goes. A copy is as
// guarded as the original.
class Secret {
public:
    Secret() = default;
    Secret(std::string_view text);
    Secret(const char* text) : Secret(std::string_view(text)) {}
    Secret(const std::string& text) : Secret(std::string_view(text)) {}
    Secret(const Secret& other);
    Secret& operator=(const Secret& other);
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    ~Secret();

    // NUL-terminated, for the client library.
    const char* c_str() const { return bytes_ ? bytes_ : ""; }
    std::string_view view() const { return {c_str(), size_}; }
    bool empty() const { return size_ == 0; }
    friend bool operator==(const Secret& a, const Secret& b);

private:
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// The secret typed in a text box, as UTF-8: the conversion's buffer, the one copy it
// makes on its way, is wiped before it goes.
Secret secretOf(const QString& typed);

// Everything `read(into, room)` gives until its end (it returns the bytes read, 0 at the
// end, below 0 on an error), read straight into the string returned and leaving no other
// copy behind, since what is read may be a password; none on an error.
std::optional<std::string> readLeavingNoCopies(const std::function<long long(char* into, std::size_t room)>& read);

// Clears bytes that held a secret on its way, before their memory is let go.
void wipe(void* bytes, std::size_t size);
void wipe(std::string& text);
