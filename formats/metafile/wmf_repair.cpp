/*
 * Walks the records by their own sizes up to the block length and returns a changed copy when the
 * end record needs mending. The input stays untouched.
 */
#include "formats/metafile/wmf_repair.h"

#include "formats/metafile/wmf_header.h"

namespace wk::qzic {

namespace {
constexpr std::size_t EofWords = 3;
constexpr std::size_t EofBytes = EofWords * 2;
} // namespace

std::optional<std::vector<std::uint8_t>> RepairWmfEndRecord(ByteSpan bits) {
    const LeBytes in(bits);
    const auto headerWords = in.U16(2);
    if (bits.size() <= WmfHeaderSize || !headerWords || *headerWords <= 8) return std::nullopt;

    std::size_t position = std::size_t{*headerWords} * 2;
    std::size_t complete = 0;
    // Six bytes must remain, which is why the size and function reads below can be dereferenced
    // unchecked.
    while (position + EofBytes <= bits.size()) {
        const std::uint32_t words = *in.U32(position);
        if (words < EofWords) break;
        if (*in.U16(position + 4) == 0) {
            if (words == EofWords) return std::nullopt;
            std::vector<std::uint8_t> fixed(bits.begin(), bits.end());
            le::Store32(fixed.data() + position, EofWords);
            return fixed;
        }
        if (!in.Has(position, std::uint64_t{words} * 2)) return std::nullopt;
        position += std::size_t{words} * 2;
        ++complete;
    }
    if (complete == 0) return std::nullopt;

    std::vector<std::uint8_t> fixed(bits.begin(), bits.begin() + position);
    // With 40 bytes, a 9-word header and one 10-word record, the walk stops at 38; the copy grows
    // to 44 bytes and its header size becomes 22 words.
    fixed.resize(position + EofBytes);
    le::Store32(fixed.data() + position, EofWords);
    le::Store16(fixed.data() + position + 4, 0);
    le::Store32(fixed.data() + 6, static_cast<std::uint32_t>(fixed.size() / 2));
    return fixed;
}

} // namespace wk::qzic
