#include "formats/svg/svg_start_tag.h"


namespace wk::qzic {

namespace {

// The document as characters, one per byte or per 16-bit unit, read in place: detection runs
// over every loaded file, so the bytes are not copied.
class DocumentText {
public:
    explicit DocumentText(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {
        if (bytes.empty()) return;
        const std::uint8_t first = bytes[0];
        if (first < 0x80 && (bytes.size() == 1 || bytes[1] != 0)) {
            Use(0, 1);
        } else if (bytes.size() > 2 && first == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            Use(3, 1);
        } else if (bytes.size() >= 2 && first == 0xFF && bytes[1] == 0xFE) {
            Use(2, 2);
        } else if (bytes.size() >= 2 && first == 0xFE && bytes[1] == 0xFF) {
            Use(2, 2, 1); // big-endian: the low byte comes second
        } else {
            Use(0, 2);
        }
    }
    std::size_t size() const noexcept { return size_; }
    // Single-byte text reads bytes of 0x80 and above as 0; two-byte text keeps each unit's low byte.
    char operator[](std::size_t i) const noexcept {
        const std::uint8_t b = bytes_[start_ + i * step_ + low_];
        return step_ == 1 && b >= 0x80 ? '\0' : static_cast<char>(b);
    }

private:
    void Use(std::size_t start, std::size_t step, std::size_t low = 0) noexcept {
        start_ = start;
        step_ = step;
        low_ = low;
        size_ = (bytes_.size() - start) / step;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t start_ = 0, step_ = 1, low_ = 0, size_ = 0;
};

bool IsXmlSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool Framed(const DocumentText& text) noexcept {
    std::size_t first = 0;
    while (first < text.size() && IsXmlSpace(text[first])) ++first;
    if (first == text.size() || text[first] != '<') return false;
    std::size_t last = text.size();
    while (last > 0 && (IsXmlSpace(text[last - 1]) || text[last - 1] == '\0')) --last;
    return last > 0 && text[last - 1] == '>';
}

} // namespace

std::string ExtractSvgStartTag(std::span<const std::uint8_t> document) {
    const DocumentText text(document);
    if (!Framed(text)) return {};

    static constexpr char Opening[] = "<svg";
    std::size_t matched = 0; // characters of "<svg" matched so far
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (matched == 4 && (c == '\t' || c == '\n' || c == '\r' || c == ' ')) {
            std::string tag = "<svg ";
            for (std::size_t j = i + 1; j < text.size(); ++j) {
                tag.push_back(text[j]);
                if (text[j] == '>') return tag;
            }
            return {};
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
