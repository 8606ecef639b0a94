/*
 * Turns any bytes into UTF-8 that a workbook cell can hold. workbookText returns short plain ASCII
 * as it came; other text is decoded character by character, stripped of what XML forbids, encoded
 * again into the caller's buffer and cut at the cell limit. The result is a view of either the
 * input or the buffer, so both must outlive it.
 */
#include "sheettext.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character at text[i] and its length in bytes; U+FFFD over one byte where the
// bytes are no well-formed UTF-8 (overlong forms and surrogates included).
char32_t decode(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = at(0);
    // Stays 1 on each failure below, so the caller retries from the very next byte. E2 82 AC gives
    // 2, then 0x82, then 0x20AC, with length 3.
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t extra = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        // The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after ED,
        // and values above U+10FFFF after F4.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return kReplacement;
    }
    if (i + extra >= text.size())
        return kReplacement;
    if (at(1) < low || at(1) > high)
        return kReplacement;
    for (std::size_t k = 1; k <= extra; ++k) {
        if (!isContinuation(at(k)))
            return kReplacement;
        c = c << 6 | (at(k) & 0x3F);
    }
    length = extra + 1;
    return c;
}

bool allowedInXml(char32_t c)
{
    // Surrogates need no test here, since decode never returns one.
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

void appendUtf8(std::string& out, char32_t c)
{
    // U+00E9 takes the two-byte form: C3, then A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isPlainAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

} // namespace

std::string_view workbookText(std::string_view text, std::string& buffer)
{
    // In plain ASCII a byte is one character, so the byte count can stand for the length.
    if (text.size() <= kMostCellCharacters && isPlainAscii(text))
        return text;
    buffer.clear();
    std::size_t units = 0;
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const char32_t c = decode(text, i, length);
        if (!allowedInXml(c))
            continue;
        // The limit counts UTF-16 units, two for a character beyond U+FFFF. With one unit left
        // such a character ends the text rather than being split.
        const std::size_t width = c >= 0x10000 ? 2 : 1;
        if (units + width > kMostCellCharacters)
            break;
        units += width;
        appendUtf8(buffer, c);
    }
    return buffer;
}
