#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A spool file that cannot be written or read back.
class SpoolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Records appended in rising order of their keys to a scratch file and read back in that
// order. The file is unlinked as soon as it is made, so only this process can reach it
// and it goes away with the spool, whatever way the process ends.
class CellSpool {
public:
    struct Record {
        std::uint64_t key = 0;
        std::uint8_t tag = 0;
        std::string_view payload;  // valid until the reader moves on
    };

    // Throws SpoolError when no file can be made in folder.
    explicit CellSpool(const std::string& folder);
    ~CellSpool();
    CellSpool(const CellSpool&) = delete;
    CellSpool& operator=(const CellSpool&) = delete;

    // The caller keeps each key above the last one. Throws SpoolError.
    void append(std::uint64_t key, std::uint8_t tag, std::string_view payload);
    bool empty() const { return records_ == 0; }
    std::uint64_t lastKey() const { return lastKey_; }

    class Reader {
    public:
        // Sees the records appended until now. Throws SpoolError.
        explicit Reader(CellSpool& spool);
        bool next(Record& record);

    private:
        // Makes at least n unread bytes available; false at the end of the file.
        bool fill(std::size_t n);

        int fd_;
        std::uint64_t key_ = 0;
        std::uint64_t fileOffset_ = 0;
        std::uint64_t fileSize_;
        std::vector<char> buffer_;
        std::size_t begin_ = 0;
        std::size_t end_ = 0;
    };

private:
    void flush();

    int fd_ = -1;
    std::string pending_;
    std::uint64_t written_ = 0;
    std::uint64_t records_ = 0;
    std::uint64_t lastKey_ = 0;
};
