/*
 * Follows the chain of image directories from the header's first offset and lists those that count
 * as pages. ListPages drives the walk and decides where it ends. For each offset ReadDirectory
 * first proves that the directory lies inside the data, and only then lets InlineValue read its
 * entries; it hands back the page flag and the next offset.
 */
#include "formats/tiff/tiff_pages.h"

#include <optional>
#include <unordered_set>

#include "base/byte_readers.h"
#include "base/exception.h"
#include "formats/tiff/tiff_parser.h"

namespace wk::qzic::tiff {
namespace {

constexpr std::uint16_t kNewSubfileType = 254, kSubfileType = 255, kPhotometric = 262;
constexpr std::uint16_t kShort = 3, kLong = 4;
constexpr std::uint32_t kReducedResolution = 1, kMask = 4;
constexpr std::uint32_t kSubfileReduced = 2, kPhotometricMask = 4;
constexpr std::uint64_t kEntrySize = 12;

// A single SHORT or LONG value held in the entry itself; nothing for any other form.
std::optional<std::uint32_t> InlineValue(const ByteReader& bytes, std::uint64_t entry) {
    const std::uint16_t type = *bytes.U16(entry + 2);
    if (*bytes.U32(entry + 4) != 1) return std::nullopt;
    // A SHORT fills the first two bytes of the value field in either byte order, so a 32-bit read
    // would be wrong for big-endian files.
    if (type == kShort) return bytes.U16(entry + 8);
    if (type == kLong) return bytes.U32(entry + 8);
    return std::nullopt;
}

struct Directory {
    bool page = true;
    std::uint32_t next = 0;
};

// The IFD at `offset` when its count, entries and next offset all lie inside the file.
std::optional<Directory> ReadDirectory(const ByteReader& bytes, std::uint32_t offset) {
    if (offset < 8) return std::nullopt;
    const auto count = bytes.U16(offset);
    // The extra 4 bytes are the next offset, so this one check covers every dereference below. Two
    // entries at offset 8 need 2 * 12 + 4 = 28 bytes from 10.
    if (!count || *count == 0 || !bytes.Has(std::uint64_t{offset} + 2, *count * kEntrySize + 4)) return std::nullopt;
    Directory ifd;
    const std::uint64_t first = std::uint64_t{offset} + 2;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::uint64_t entry = first + i * kEntrySize;
        const std::uint16_t tag = *bytes.U16(entry);
        const std::optional<std::uint32_t> v = InlineValue(bytes, entry);
        if (!v) continue;
        // Bit 1 alone does not exclude: 2 & 5 is 0, while 3 & 5 is 1.
        if (tag == kNewSubfileType && (*v & (kReducedResolution | kMask)) != 0) ifd.page = false;
        if (tag == kSubfileType && *v == kSubfileReduced) ifd.page = false;
        if (tag == kPhotometric && *v == kPhotometricMask) ifd.page = false;
    }
    ifd.next = *bytes.U32(first + *count * kEntrySize);
    return ifd;
}

} // namespace

std::vector<TiffPage> ListPages(std::span<const std::uint8_t> data, std::uint32_t maxIfds) {
    TiffHeader header{};
    try {
        header = ReadHeader(data);
    } catch (const wk::exception&) {
        return {};
    }
    const ByteReader bytes(data, header.bigEndian);
    std::vector<TiffPage> pages;
    std::unordered_set<std::uint32_t> visited;
    std::uint32_t offset = header.firstIfd;
    for (std::uint32_t index = 0; offset != 0 && index < maxIfds; ++index) {
        if (!visited.insert(offset).second) break;
        const std::optional<Directory> ifd = ReadDirectory(bytes, offset);
        if (!ifd) break;
        if (ifd->page) pages.push_back({offset, index});
        offset = ifd->next;
    }
    // An unreadable first IFD is in visited too, hence the second read; with maxIfds 0 visited is
    // empty and no page is added.
    if (pages.empty() && !visited.empty() && ReadDirectory(bytes, header.firstIfd)) pages.push_back({header.firstIfd, 0});
    return pages;
}

} // namespace wk::qzic::tiff
