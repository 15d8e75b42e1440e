#include "formats/svg/svg_start_tag.h"

#include <algorithm>

namespace wk::qzic {

namespace {

// The document as one character per byte or per unit.
std::string DocumentCharacters(std::span<const std::uint8_t> bytes) {
    std::string text;
    if (bytes.empty()) return text;
    const std::uint8_t first = bytes[0];
    auto singleByte = [&](std::size_t from) {
        text.reserve(bytes.size() - from);
        for (std::size_t i = from; i < bytes.size(); ++i) text.push_back(bytes[i] < 0x80 ? static_cast<char>(bytes[i]) : '\0');
    };
    auto twoByte = [&](std::size_t from, bool bigEndian) {
        text.reserve((bytes.size() - from) / 2);
        for (std::size_t i = from; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<char>(bytes[bigEndian ? i + 1 : i]));
    };
    if (first < 0x80 && (bytes.size() == 1 || bytes[1] != 0)) {
        singleByte(0);
    } else if (bytes.size() > 2 && first == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        singleByte(3);
    } else if (bytes.size() >= 2 && first == 0xFF && bytes[1] == 0xFE) {
        twoByte(2, false);
    } else if (bytes.size() >= 2 && first == 0xFE && bytes[1] == 0xFF) {
        twoByte(2, true);
    } else {
        twoByte(0, false);
    }
    return text;
}

bool IsXmlSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool Framed(const std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsXmlSpace);
    if (first == text.end() || *first != '<') return false;
    const auto last = std::find_if(text.rbegin(), text.rend(), [](char c) { return !IsXmlSpace(c) && c != '\0'; });
    return last != text.rend() && *last == '>';
}

} // namespace

std::string ExtractSvgStartTag(std::span<const std::uint8_t> document) {
    const std::string text = DocumentCharacters(document);
    if (!Framed(text)) return {};

    static constexpr char Opening[] = "<svg";
    std::size_t matched = 0; // characters of "<svg" matched so far
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (matched == 4 && (c == '\t' || c == '\n' || c == '\r' || c == ' ')) {
            const std::size_t close = text.find('>', i + 1);
            if (close == std::string::npos) return {};
            return "<svg " + text.substr(i + 1, close - i);
        }
        if (c == '<') {
            matched = 1;
        } else if (matched >= 1 && matched < 4 && c == Opening[matched]) {
            ++matched;
        } else {
            matched = 0;
        }
    }
    return {};
}

bool IsSvgDocument(std::span<const std::uint8_t> document) {
    return !ExtractSvgStartTag(document).empty();
}

} // namespace wk::qzic
