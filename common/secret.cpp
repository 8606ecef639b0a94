#include "common/secret.h"

#include <QByteArray>
#include <QString>

#include <sodium.h>

#include <cstring>
#include <new>
#include <utility>

Secret::Secret(std::string_view text) : size_(text.size())
{
    if (text.empty())
        return;
    // One byte more than the text, for the NUL that c_str() promises.
    if (sodium_init() < 0 || !(bytes_ = static_cast<char*>(sodium_malloc(size_ + 1))))
        throw std::bad_alloc();
    std::memcpy(bytes_, text.data(), size_);
    bytes_[size_] = '\0';
}

Secret::Secret(const Secret& other) : Secret(other.view()) {}

Secret& Secret::operator=(const Secret& other)
{
    // The copy is built before anything changes, so a failed allocation leaves this object as it
    // was.
    if (this != &other)
        *this = Secret(other);
    return *this;
}

Secret::Secret(Secret&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0))
{}

Secret& Secret::operator=(Secret&& other) noexcept
{
    // The old bytes move to `other` and are wiped when it is destroyed.
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
}

// sodium_free wipes what it frees.
Secret::~Secret() { sodium_free(bytes_); }

bool operator==(const Secret& a, const Secret& b)
{
    return a.size_ == b.size_ && (a.size_ == 0 || sodium_memcmp(a.bytes_, b.bytes_, a.size_) == 0);
}

void wipe(void* bytes, std::size_t size)
{
    if (size > 0)
        sodium_memzero(bytes, size);
}

void wipe(std::string& text)
{
    // The whole buffer: a string that shrank keeps the old bytes past its end.
    text.resize(text.capacity());
    wipe(text.data(), text.size());
    text.clear();
}

Secret secretOf(const QString& typed)
{
    QByteArray utf8 = typed.toUtf8();
    Secret secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return secret;
}

std::optional<std::string> readLeavingNoCopies(const std::function<long long(char* into, std::size_t room)>& read)
{
    constexpr std::size_t kFirstSize = 4096;
    std::string content(kFirstSize, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            // A new string, since growing the old one would free its buffer unwiped. Sizes go
            // 4096, 8192, 16384.
            std::string bigger(content.size() * 2, '\0');
            std::memcpy(bigger.data(), content.data(), used);
            wipe(content);
            content.swap(bigger);
        }
        const long long n = read(content.data() + used, content.size() - used);
        if (n < 0) {
            wipe(content);
            return std::nullopt;
        }
        if (n == 0) {
            content.resize(used);
            return content;
        }
        used += static_cast<std::size_t>(n);
    }
}
