#include "core/sheet/sheettext.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The well-formed UTF-8 sequences by their lead byte: how many bytes follow, the bits
// the lead byte gives, and the range of the second byte, which rules out overlong forms,
// surrogates and code points past U+10FFFF.
struct LeadByte {
    unsigned char first, last;
    std::size_t following;
    unsigned char bits;
    unsigned char secondLow, secondHigh;
};
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x0F, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},
};

// The character at text[i] and its length in bytes; U+FFFD over one byte where the
// bytes are no well-formed UTF-8.
char32_t decode(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    length = 1;
    if (at(0) < 0x80)
        return at(0);
    for (const LeadByte& lead : kLeadBytes) {
        if (at(0) < lead.first || at(0) > lead.last)
            continue;
        if (i + lead.following >= text.size() || at(1) < lead.secondLow || at(1) > lead.secondHigh)
            return kReplacement;
        char32_t c = at(0) & lead.bits;
        for (std::size_t k = 1; k <= lead.following; ++k) {
            if (!isContinuation(at(k)))
                return kReplacement;
            c = c << 6 | (at(k) & 0x3F);
        }
        length = lead.following + 1;
        return c;
    }
    return kReplacement;
}

bool allowedInXml(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

void appendUtf8(std::string& out, char32_t c)
{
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

// Most texts are well-formed, short and free of control characters: those go out as
// they are, without a copy. The byte count bounds the UTF-16 count from above.
bool holdsAsItIs(std::string_view text)
{
    if (text.size() > kMostCellCharacters)
        return false;
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const char32_t c = decode(text, i, length);
        if (c == kReplacement || !allowedInXml(c))
            return false;
    }
    return true;
}

}  // namespace

std::string_view workbookText(std::string_view text, std::string& buffer)
{
    if (holdsAsItIs(text))
        return text;
    buffer.clear();
    std::size_t units = 0;
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const char32_t c = decode(text, i, length);
        if (!allowedInXml(c))
            continue;
        const std::size_t width = c >= 0x10000 ? 2 : 1;
        if (units + width > kMostCellCharacters)
            break;
        units += width;
        appendUtf8(buffer, c);
    }
    return buffer;
}
