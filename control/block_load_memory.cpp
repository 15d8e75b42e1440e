/*
 * Loads a picture from a transfer block in the host's memory and returns the address where the
 * consumed bytes end. ReadBlockFromMemory checks that the block is readable, empties the control,
 * takes format and name or picture data, runs the deferred load if one is still due, and only then
 * looks at the group behind the block. WalkMemoryItems serves both the items inside the block and
 * those of that group. Errors are thrown up to OnLoadBlock, which repaints and reports.
 */
#include "control/block_messages.h"

#include "base/error_codes.h"
#include "control/clipboard_copy.h"
#include "control/error_report.h"
#include "base/exception.h"
#include "control/image_control.h"
#include "win/resources/readable_span.h"
#include "win/resources/text.h"
#include "exchange/data_items.h"
#include "control/block_reading.h"
#include "image/block_header.h"
#include "image/load_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace wk::qzic {

namespace {

constexpr std::size_t HeaderSize = BlockHeaderSize;
constexpr std::size_t MaxHeadBytes = 48;

struct ItemCursor {
    const std::uint8_t* at;
    std::uint64_t left;
};

// Walks an item list in memory; false when it ends as failed. With `applyHead`, a head record
// overlays the picture geometry.
bool WalkMemoryItems(ImageControl& control, ItemCursor items, bool applyHead) {
    while (items.left >= ItemHeaderSize) {
        std::uint32_t header[3];
        // Copied out because an item can start at any address, not just one aligned for 32-bit
        // reads.
        std::memcpy(header, items.at, sizeof header);
        items.at += ItemHeaderSize;
        items.left -= ItemHeaderSize;
        const std::uint32_t kind = header[0], size = header[1];
        if (kind == ItemEnd) return true;
        // Ends the walk without throwing, unlike the file reader. Items already applied stay
        // applied.
        if (size > items.left) return false;
        const std::uint8_t* payload = items.at;
        items.at += size;
        items.left -= size;
        if (kind == ItemFileName || kind == ItemExtension) {
            // Text must hold its own NUL, so an empty name or extension item also ends the walk as
            // failed.
            if (!HasNul(payload, size)) return false;
            const std::wstring text = Utf16Text(payload, size);
            if (kind == ItemFileName) {
                SetFileName(control.image, text);
            } else {
                SetImageFormat(control.image, {});
                if (!text.empty()) SelectWideExtension(control, text);
            }
        } else if (kind == ItemHead && applyHead && control.image.vector().sourceKey.format == FormatWmf && size > 3) {
            std::uint32_t declared;
            std::memcpy(&declared, payload, sizeof declared);
            if (declared == 0) continue;
            // Zero-filled, so values that a short record does not carry read as 0.
            std::uint8_t geometry[MaxHeadBytes] = {};
            // The smallest of the three limits keeps the copy inside both the payload and the
            // buffer, whatever the record declares.
            const std::size_t taken = std::min<std::size_t>({declared, size, MaxHeadBytes});
            std::memcpy(geometry, payload, taken);
            // In order: record size, then the eight values KeepHeadGeometry takes.
            std::int32_t field[9];
            std::memcpy(field, geometry, sizeof field);
            std::int32_t values[8];
            std::copy(field + 1, field + 9, values);
            // The count leaves out the leading size field: 20 bytes taken are five fields, so four
            // values. Fewer than 4 bytes give 0 instead of wrapping below zero.
            KeepHeadGeometry(control.image, values, taken / 4 > 0 ? taken / 4 - 1 : 0);
        }
    }
    return true;
}

// What 2027 reads past the block: a group or an end mark. Returns the end of what was consumed.
const std::uint8_t* ApplyTrailingGroup(ImageControl& control, const std::uint8_t* blockEnd) {
    // The host should leave an item header behind every block; bytes it does not own count
    // as an end mark.
    if (!IsReadable(blockEnd, ItemHeaderSize)) return blockEnd;
    std::uint32_t header[3];
    std::memcpy(header, blockEnd, sizeof header);
    // Without the tag these bytes are not part of the transfer, and nothing past the block counts
    // as consumed.
    if (header[2] != GroupTag) return blockEnd;
    const std::uint8_t* groupStart = blockEnd + ItemHeaderSize;
    if (header[0] == ItemGroup && IsReadable(groupStart, header[1]) &&
        WalkMemoryItems(control, {groupStart, header[1]}, true))
        MarkGeometryGiven(control.image);
    // A tagged header is consumed together with its stated size, whether or not its items were
    // applied; with size 0 that is the header alone.
    return groupStart + header[1];
}

const std::uint8_t* ReadBlockFromMemory(ImageControl& control, const std::uint8_t* block) {
    // A block that is not all readable is no block at all; the picture stays.
    if (!block || !IsReadable(block, HeaderSize) || !IsReadable(block, ReadBlockHeader(block).blockSize))
        ThrowError(codes::NoBlock);
    // Emptied before the header is checked, so a block with a bad version loses the old picture,
    // while an unreadable one does not.
    EmptyImage(control);
    const BlockHeader header = CheckedHeader(block);
    const std::uint64_t size = header.blockSize;
    ImageContent& image = control.image;
    if (header.extension[0]) SelectExtension(control, HeaderExtension(header, 4));
    if (header.nameLength != 0) {
        // Widened before adding, so large fields cannot overflow. A name of 10 and a gap of 4 put
        // the items at offset 40.
        const std::uint64_t start = 26 + std::uint64_t(header.nameLength) + std::uint64_t(header.gap);
        if (header.version == 220 && start < size) WalkMemoryItems(control, {block + start, size - start}, false);
        // A name from the items wins; the header's name is only the fallback, and its length is
        // checked only when it is used.
        if (image.fileName().empty()) {
            if (size - HeaderSize < std::uint64_t(header.nameLength) + 1) ThrowError(codes::NameTooLong);
            std::wstring name = ToWide(std::string(reinterpret_cast<const char*>(block + HeaderSize),
                                                   static_cast<std::size_t>(header.nameLength)));
            CutAtNul(name);
            SetFileName(control.image, name);
        }
        // When neither header nor items chose a format, the name decides by what follows its last
        // dot: "scan.v2.tif" gives "tif".
        if (image.imageKey().IsNone() && !image.fileName().empty()) {
            const std::size_t dot = image.fileName().rfind(L'.');
            SelectWideExtension(control, dot == std::wstring::npos ? L"" : std::wstring_view(image.fileName()).substr(dot + 1));
        }
    } else if (size > HeaderSize && 26 + std::uint64_t(header.gap) < size) {
        const std::uint64_t start = 26 + std::uint64_t(header.gap);
        ProcessBlockData(control.image, PictureWindowOf(control), Bytes(block + start, static_cast<std::size_t>(size - start)));
    }
    // Skipped when the block's own data already gave an encoded raster, so that picture is not
    // loaded a second time.
    if ((!image.fileName().empty() || image.pending().data) && image.raster().encoded.empty()) DeferredLoad(control.image, PictureWindowOf(control));
    // Has to follow the load: a head item applies only once the image's source format is known to
    // be WMF.
    const std::uint8_t* end = ApplyTrailingGroup(control, block + size);
    ApplyBlockScaling(control, header);
    return end;
}

} // namespace

LRESULT OnLoadBlock(ImageControl& control, WPARAM, LPARAM block) {
    KeepOffersOfPicture(control);
    const std::uint8_t* end = nullptr;
    std::uint32_t error = 0;
    try {
        end = ReadBlockFromMemory(control, reinterpret_cast<const std::uint8_t*>(block));
    } catch (...) {
        error = CurrentExceptionCode(codes::BlockLoadMemory, codes::BlockLoadFailure);
    }
    // Asked for on failure too, since the old picture may already be gone.
    Refresh(control);
    if (error == 0) return reinterpret_cast<LRESULT>(end);
    ReportError(control, error);
    // A block that holds no picture still hands back where it ends.
    if (error == codes::UnknownFormat && block && IsReadable(reinterpret_cast<const void*>(block), HeaderSize)) {
        // The reader threw, so no end address came back and the size is taken straight from the
        // block. A trailing group is not counted here, as it is on success.
        std::uint32_t size;
        std::memcpy(&size, reinterpret_cast<const std::uint8_t*>(block) + 4, sizeof size);
        return block + size;
    }
    return 0;
}

} // namespace wk::qzic
