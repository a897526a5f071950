/*
 * Converts between UTF-8 bytes and wide strings through one decoder (Win32_DecodeUtf8) and one
 * encoder (Win32_AppendUtf8). Text decoding turns a byte that fails to decode into its
 * Windows-1252 character. Path decoding instead keeps such bytes, and every '\', as lone
 * surrogates U+DC00 + byte, so Win32_WideToPath can give the same bytes back. Wide-to-UTF-8
 * encoding writes each value that is not a Unicode scalar as U+FFFD and counts how many it
 * replaced.
 */
#include "Platform/Win32/WinUtf8.h"

namespace {

// Windows-1252 for 0x80..0x9F; every other byte maps to the same code point.
const char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

bool Win32_IsScalarValue(char32_t codePoint)
{
    return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

char32_t Win32_Cp1252ToCodePoint(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kCp1252High[byte - 0x80];
    return byte;
}

std::size_t Win32_DecodeUtf8(const unsigned char* bytes, std::size_t size, char32_t& codePoint)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // Lead bytes 0x80..0xBF and 0xF8..0xFF match no branch, so length stays 0 and the sequence is
    // refused.
    if ((lead & 0xE0) == 0xC0)
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    // A sequence cut short by the end of the buffer is invalid, so no byte past `size` is ever
    // read.
    if (length == 0 || length > size)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (bytes[k] & 0x3F);
    }
    // C0 80 decodes to 0, below the minimum of 0x80, so it is refused as overlong. ED A0 80
    // decodes to 0xD800, a surrogate, and F4 90 80 80 decodes to 0x110000; both are refused by the
    // scalar check.
    if (cp < minimum || !Win32_IsScalarValue(cp))
        return 0;
    codePoint = cp;
    return length;
}

void Win32_AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::wstring Win32_Utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        char32_t cp = 0;
        const std::size_t length = Win32_DecodeUtf8(bytes + i, size - i, cp);
        if (length == 0)
            cp = Win32_Cp1252ToCodePoint(bytes[i]);
        // Each code point becomes a single wide character; no surrogate pairs are produced.
        out.push_back(static_cast<wchar_t>(cp));
        // An invalid byte moves on by one byte only, so the bytes after it get their own chance to
        // decode. For example, E9 41 gives U+00E9 (the lead byte's three-byte sequence does not
        // fit), then 'A'.
        i += length == 0 ? 1 : length;
    }
    return out;
}

namespace {

// The lone surrogates that stand for bytes: those that are no UTF-8 (0x80 to 0xFF), and
// '\', which is a separator to the engine and only a byte in a name to the system.
constexpr char32_t kByteEscape = 0xDC00;

bool IsEscape(char32_t cp)
{
    // Only U+DC80..U+DCFF and U+DC5C ('\') count as escapes. Any other lone surrogate goes through
    // the encoder and comes out as U+FFFD.
    return (cp >= kByteEscape + 0x80 && cp <= kByteEscape + 0xFF) || cp == kByteEscape + '\\';
}

} // namespace

std::wstring Win32_PathToWide(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t length = Win32_DecodeUtf8(data + i, bytes.size() - i, cp);
        // Bytes below 0x80 other than '\' always decode with length 1, so escapes only ever fall
        // in the range IsEscape accepts.
        if (length == 0 || cp == '\\') {
            out.push_back(static_cast<wchar_t>(kByteEscape + data[i]));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(cp));
            i += length;
        }
    }
    return out;
}

std::string Win32_WideToPath(const wchar_t* path, std::size_t size)
{
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto cp = static_cast<char32_t>(path[i]);
        if (IsEscape(cp))
            out.push_back(static_cast<char>(cp - kByteEscape));
        else
            Win32_AppendWideAsUtf8(path + i, 1, out);
    }
    return out;
}

std::size_t Win32_AppendWideAsUtf8(const wchar_t* text, std::size_t size, std::string& out)
{
    std::size_t replaced = 0;
    out.reserve(out.size() + size);
    for (std::size_t i = 0; i < size; ++i) {
        auto cp = static_cast<char32_t>(text[i]);
        // This replacement makes sure Win32_AppendUtf8 only receives scalar values, as it
        // requires.
        if (!Win32_IsScalarValue(cp)) {
            cp = 0xFFFD;
            ++replaced;
        }
        Win32_AppendUtf8(cp, out);
    }
    return replaced;
}

std::string Win32_WideToUtf8(const std::wstring& text)
{
    std::string out;
    Win32_AppendWideAsUtf8(text.data(), text.size(), out);
    return out;
}

std::string Win32_WideToUtf8(const wchar_t* text)
{
    // A null pointer gives an empty string.
    return text ? Win32_WideToUtf8(std::wstring(text)) : std::string();
}
