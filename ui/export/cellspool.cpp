/*
 * Packs keyed, tagged byte strings into a temporary file and streams them back in the order they
 * were appended. Appending encodes records in memory, and flush writes them out once 64 KiB has
 * gathered; a Reader first forces out the remainder, then notes how many bytes were written. Its
 * next() decodes from a sliding buffer that fill() tops up. Writer and reader both count keys from
 * zero by steps, so reading has to begin at the first record. A Reader borrows the spool's
 * descriptor and must not be used after the spool is gone.
 */
#include "cellspool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

[[noreturn]] void fail(const std::string& what)
{
    throw SpoolError("cell spool: " + what + ": " + std::strerror(errno));
}

// Seven bits per byte, lowest first, with the high bit set on every byte but the last: 300 becomes
// 0xAC 0x02.
void putVarint(std::string& out, std::uint64_t n)
{
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

// Reads a varint at data[*at], or gives false when it runs past end.
bool getVarint(const char* data, std::size_t end, std::size_t* at, std::uint64_t* n)
{
    *n = 0;
    for (int shift = 0; shift < 64 && *at < end; shift += 7) {
        const auto byte = static_cast<unsigned char>(data[(*at)++]);
        *n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace

CellSpool::CellSpool(const std::string& folder)
{
    std::string path = folder + "/ensayos-cells-XXXXXX";
    // mkstemp replaces the X's in place, so path then holds the real name that unlink needs.
    fd_ = mkstemp(path.data());
    if (fd_ < 0)
        fail("cannot create a file in " + folder);
    unlink(path.c_str());
    pending_.reserve(kBufferSize + 64);
}

CellSpool::~CellSpool()
{
    close(fd_);
}

void CellSpool::append(std::uint64_t key, std::uint8_t tag, std::string_view payload)
{
    // Keys are stored as the step from the previous one: the next cell of a row takes one byte.
    putVarint(pending_, key - lastKey_);
    pending_.push_back(static_cast<char>(tag));
    putVarint(pending_, payload.size());
    pending_.append(payload);
    lastKey_ = key;
    ++records_;
    if (pending_.size() >= kBufferSize)
        flush();
}

void CellSpool::flush()
{
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += pending_.size();
    pending_.clear();
}

CellSpool::Reader::Reader(CellSpool& spool) : fd_(spool.fd_), buffer_(kBufferSize)
{
    spool.flush();
    fileSize_ = spool.written_;
}

bool CellSpool::Reader::fill(std::size_t n)
{
    if (end_ - begin_ >= n)
        return true;
    // Moving the unread bytes to the front overwrites consumed ones, which is why an earlier
    // record's payload view stops being valid.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (buffer_.size() < n)
        buffer_.resize(n);
    while (end_ < n && fileOffset_ < fileSize_) {
        // pread takes its own offset and leaves the descriptor's position alone, so reading does
        // not disturb where later appends land.
        const ssize_t got = pread(fd_, buffer_.data() + end_, buffer_.size() - end_, static_cast<off_t>(fileOffset_));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot read");
        }
        if (got == 0)
            break;
        end_ += static_cast<std::size_t>(got);
        fileOffset_ += static_cast<std::uint64_t>(got);
    }
    return end_ >= n;
}

bool CellSpool::Reader::next(Record& record)
{
    // A record's head (two varints and the tag) takes at most 21 bytes.
    if (!fill(1))
        return false;
    // The result is ignored because the last record may be shorter than 21 bytes; the decoding
    // below stops at end_.
    fill(21);
    std::size_t at = begin_;
    std::uint64_t step = 0;
    std::uint64_t size = 0;
    if (!getVarint(buffer_.data(), end_, &at, &step) || at == end_)
        throw SpoolError("cell spool: a record is cut short");
    const auto tag = static_cast<std::uint8_t>(buffer_[at++]);
    if (!getVarint(buffer_.data(), end_, &at, &size))
        throw SpoolError("cell spool: a record is cut short");
    // Kept as a length, since the next fill() may shift begin_ and make `at` stale.
    const std::size_t head = at - begin_;
    if (!fill(head + size))
        throw SpoolError("cell spool: a record is cut short");
    key_ += step;
    record.key = key_;
    record.tag = tag;
    record.payload = std::string_view(buffer_.data() + begin_ + head, size);
    begin_ += head + size;
    return true;
}
