#include "tests/support/zipparts.h"

#include <QFile>

#include <zlib.h>

#include <cstdint>

namespace {

std::uint32_t at32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t v = 0;
    // Zip numbers are little-endian, so the highest byte, at + 3, goes in first.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

std::uint16_t at16(const QByteArray& bytes, qsizetype at)
{
    const unsigned low = static_cast<unsigned char>(bytes[at]);
    const unsigned high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::uint16_t>(low | high << 8);
}

std::optional<QByteArray> inflated(const QByteArray& packed, std::uint32_t size)
{
    QByteArray out(static_cast<qsizetype>(size), '\0');
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = size;
    // Negative window bits mean raw deflate data: a zip part has no zlib header or checksum around
    // it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // A stream that ends early, or whose length differs from the directory's, counts as
    // unreadable.
    if (result != Z_STREAM_END || stream.total_out != size)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::map<std::string, QByteArray>> zipParts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray zip = file.readAll();
    // Searched from the back because the end record follows all parts, whose packed bytes may hold
    // the same signature.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return std::nullopt;
    std::map<std::string, QByteArray> parts;
    qsizetype entry = at32(zip, end + 16);
    for (int count = at16(zip, end + 10); count > 0; --count) {
        if (entry + 46 > zip.size() || at32(zip, entry) != 0x02014b50)
            return std::nullopt;
        const std::uint16_t method = at16(zip, entry + 10);
        const std::uint32_t packedSize = at32(zip, entry + 20);
        const std::uint32_t size = at32(zip, entry + 24);
        const std::uint16_t nameLength = at16(zip, entry + 28);
        const qsizetype extras = at16(zip, entry + 30) + at16(zip, entry + 32);
        const std::string name = zip.mid(entry + 46, nameLength).toStdString();
        const qsizetype local = at32(zip, entry + 42);
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the directory's. With lengths 8 and 0 the data starts 38 bytes after it.
        const qsizetype data = local + 30 + at16(zip, local + 26) + at16(zip, local + 28);
        const QByteArray packed = zip.mid(data, packedSize);
        if (method == 0)
            parts[name] = packed;
        else if (const std::optional<QByteArray> unpacked = method == 8 ? inflated(packed, size) : std::nullopt)
            parts[name] = *unpacked;
        else
            return std::nullopt;
        entry += 46 + nameLength + extras;
    }
    return parts;
}
