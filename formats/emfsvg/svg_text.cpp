/*
 * Turns numbers, matrices, colours and strings into SVG text, and converts between UTF-16, UTF-8
 * and Windows-1252. The functions share no state: each appends to the caller's string or returns a
 * new one. Number and MatrixText write through AppendNumber, and the two conversions to UTF-8
 * encode through AppendCodePoint. Converting does not escape, so converted text still has to pass
 * through AppendEscapedUtf8 before it goes into markup.
 */
#include "formats/emfsvg/svg_text.h"

#include <cmath>

namespace wk::qzic::emfsvg {

// Digits are gathered last to first and then copied out backwards. 12.5 at three decimals is 12500
// units, split into 12 and 500; the 500 shrinks to 5 with one place left, and the buffer holds
// 5.21 before it is reversed. A `decimals` other than 6 counts as 3.
void AppendNumber(std::string& out, double value, int decimals) {
    // The number in units of its last decimal, written by hand: this runs for every coordinate.
    const long long unit = decimals == 6 ? 1000000 : 1000;
    // The limit keeps the scaled value within 64 bits: 9e12 times 1000000 is 9e18, below the
    // maximum of about 9.22e18.
    if (!std::isfinite(value) || std::fabs(value) >= 9e12) value = 0;
    const double scaled = value * static_cast<double>(unit);
    long long n = static_cast<long long>(scaled + (scaled < 0 ? -0.5 : 0.5));
    // Tested after rounding, so that -0.0004 gives 0 rather than -0.
    if (n == 0) {
        out += '0';
        return;
    }
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char digits[32];
    int length = 0;
    const long long whole = n / unit;
    long long fraction = n % unit;
    if (fraction) {
        // Counts the digits still due, which keeps zeros behind the point: 1.05 leaves a fraction
        // of 5 with two places, written as 05.
        int places = decimals == 6 ? 6 : 3;
        while (fraction % 10 == 0) fraction /= 10, --places;
        for (int i = 0; i < places; ++i, fraction /= 10) digits[length++] = static_cast<char>('0' + fraction % 10);
        digits[length++] = '.';
    }
    long long w = whole;
    do {
        digits[length++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w);
    while (length) out += digits[--length];
}

std::string Number(double value) {
    std::string out;
    AppendNumber(out, value);
    return out;
}

std::string MatrixText(const Matrix& m) {
    std::string out = "matrix(";
    for (const double v : {m.m11, m.m12, m.m21, m.m22}) {
        AppendNumber(out, v, 6);
        out += ' ';
    }
    AppendNumber(out, m.dx);
    out += ' ';
    AppendNumber(out, m.dy);
    return out + ")";
}

// Red is the lowest byte, so 0x00332211 gives #112233; the top byte is ignored.
std::string ColorRef(std::uint32_t c) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out(7, '#');
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
    for (int i = 0; i < 3; ++i) {
        out[1 + 2 * i] = Hex[bytes[i] >> 4];
        out[2 + 2 * i] = Hex[bytes[i] & 15];
    }
    return out;
}

namespace {

// Encodes whatever value it gets, surrogates included, so callers replace those first. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// An apostrophe passes unescaped, so attribute text must stand in double quotes.
void AppendEscapedUtf8(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c < 0x20 && c != '\t') break; // not allowed in XML 1.0 (LF and CR would be folded anyway)
            // U+FFFE and U+FFFF (EF BF BE / EF BF BF) are not XML characters either.
            if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                // Together with the loop's own step this passes over all three bytes.
                i += 2;
                break;
            }
            out += static_cast<char>(c);
        }
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Just this one unit is consumed, so the unit after an unpaired high surrogate is
            // still read in its own right.
            c = 0xFFFD;
        }
        AppendCodePoint(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        // Has to come before the decoding, because `extra` is 1 for these bytes too and they would
        // be taken for a lead byte.
        if (b >= 0x80 && b < 0xC0) { // a stray continuation byte: never written by this library
            out += u'\xFFFD';
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        std::size_t j = 1;
        for (; j <= static_cast<std::size_t>(extra) && i + j < text.size(); ++j)
            c = c << 6 | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        // j is the lead byte plus the continuation bytes read, so the loop advances even when the
        // text ends inside a sequence.
        i += j;
        if (c >= 0x10000) {
            // The reverse of the pairing in Utf16ToUtf8: U+1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    // 0x80 to 0x9F differ from Latin-1; 0 marks the five unassigned positions.
    static constexpr char16_t High[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
        0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    std::string out;
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        char32_t c = b;
        // 0x80 becomes U+20AC and the unassigned 0x81 becomes U+FFFD; bytes outside this range
        // already equal their code points.
        if (b >= 0x80 && b < 0xA0) c = High[b - 0x80] ? High[b - 0x80] : 0xFFFD;
        AppendCodePoint(out, c);
    }
    return out;
}

} // namespace wk::qzic::emfsvg
