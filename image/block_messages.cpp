/*
 * Loads and saves an image control's picture as a transfer block, in memory or through a file
 * handle, and hands out the picture's source. Both load paths check the header, collect file name,
 * format and picture data, and run the deferred load; the display scaling is set after that
 * succeeds. The file path must keep the handle position in step with the block layout, while the
 * memory path works with offsets and probes readability first. Saving builds the complete block
 * before writing. Exceptions do not leave the message handlers as such but become error codes for
 * the host.
 */
#include "image/block_messages.h"

#include "control/error_codes.h"
#include "control/error_report.h"
#include "control/exception.h"
#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "control/layout_size.h"
#include "control/resources/files.h"
#include "control/resources/global_buffer.h"
#include "control/resources/readable_span.h"
#include "control/resources/text.h"
#include "exchange/data_items.h"
#include "formats/metafile/gdi_bits.h"
#include "formats/metafile/le_bytes.h"
#include "formats/raster/mul_div.h"
#include "image/block_header.h"
#include "image/block_writer.h"
#include "image/codec_lists.h"
#include "image/format_table.h"
#include "image/load_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace wk::qzic {

namespace {

namespace code {
constexpr std::uint32_t BadVersion = 0x0C03030D, BadHeader = 0x0C03030E, NameTooLong = 0x0C03030F,
                        ItemTooLarge = 0x0C030310, NoBlock = 0x0A03030A, NoDestination = 0x0A030307;
constexpr std::uint32_t LoadFileMemory = 0x01030301, LoadFileFailure = 0x03030302;
constexpr std::uint32_t SaveFileMemory = 0x01030303, SaveFileFailure = 0x03030304;
constexpr std::uint32_t SizeMemory = 0x01030305, SizeFailure = 0x03030306;
constexpr std::uint32_t SaveMemory = 0x01030308, SaveFailure = 0x03030309;
constexpr std::uint32_t LoadMemory = 0x0103030B, LoadFailure = 0x0303030C;
constexpr std::uint32_t SourceMemory = 0x01031304, SourceFailure = 0x03031305;
} // namespace code

constexpr std::size_t HeaderSize = BlockHeaderSize;
constexpr std::uint32_t ItemEnd = 0, ItemFileName = 1, ItemExtension = 3, ItemGroup = 5, ItemHead = 6;
constexpr std::size_t MaxHeadBytes = 48;

// A nonzero first field means the bytes are no transfer block and gives UnknownFormat, which the
// load handlers treat more gently than the other codes. A block with a wrong version or header is
// a real error.
BlockHeader CheckedHeader(const std::uint8_t* bytes) {
    const BlockHeader h = ReadBlockHeader(bytes);
    if (h.reserved != 0) ThrowError(codes::UnknownFormat);
    if (h.version != 120 && h.version != 220) ThrowError(code::BadVersion);
    // Name length and gap are signed in the header. A negative one would move the computed start
    // of the data backwards.
    if (h.blockSize < HeaderSize || h.nameLength < 0 || h.gap < 0) ThrowError(code::BadHeader);
    return h;
}

// Selects the format an ANSI extension names, or no format.
void SelectExtension(ImageControl& control, std::string extension) {
    const std::uint32_t n = FormatOfExtensionAnsi(extension.c_str());
    SelectImageFormat(control, n ? FormatKey::BuiltIn(n) : FormatKey{});
}

void SelectWideExtension(ImageControl& control, std::wstring_view extension) {
    const std::uint32_t n = FormatOfExtension(extension);
    SelectImageFormat(control, n ? FormatKey::BuiltIn(n) : FormatKey{});
}

std::string HeaderExtension(const BlockHeader& h, std::size_t at_most) {
    // The four-byte field need not end in a NUL, so the scan is bounded by the caller's limit: 3
    // characters from a file, 4 from memory.
    return std::string(h.extension, strnlen(h.extension, at_most));
}

// Text of a UTF-16 payload up to its first NUL.
std::wstring Utf16Text(const std::uint8_t* payload, std::size_t bytes) {
    // An odd last byte is dropped: 7 bytes give 3 characters.
    std::wstring text(bytes / 2, L'\0');
    std::memcpy(text.data(), payload, text.size() * 2);
    CutAtNul(text);
    return text;
}

bool HasNul(const std::uint8_t* payload, std::size_t bytes) {
    // Steps by whole UTF-16 units, so two zero bytes that straddle units do not count: 41 00 00 42
    // has no NUL, 41 00 00 00 has one.
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
        if (payload[i] == 0 && payload[i + 1] == 0) return true;
    return false;
}

void ClearFileBuffer(ImageControl& control) {
    control.image.fileBuffer.Clear();
    // The pending data may refer to the file buffer, which this flag records. It is dropped too,
    // so that it does not outlive its bytes.
    if (control.stateFlags & image_state::PendingInFileBuffer) control.image.pending = {};
    control.stateFlags &= ~image_state::PendingInFileBuffer;
}

void ReleaseRepairedCopy(ImageControl& control) {
    // As with the file buffer, the pending reference goes before the copy it refers to.
    if (control.stateFlags & image_state::HoldsRepairedCopy) control.image.pending = {};
    control.image.repairedCopy.reset();
    control.stateFlags &= ~image_state::HoldsRepairedCopy;
}

void Refresh(ImageControl& control) { ::InvalidateRect(control.window, nullptr, TRUE); }

// The display size a loaded block asks for: pixels from its twips when it has them, else its
// percentages; a block with neither leaves the natural size.
void ApplyBlockScaling(ImageControl& control, const BlockHeader& h) {
    // Both flags are cleared first, so a size from an earlier block or paste does not survive a
    // block that gives none.
    control.stateFlags &= ~(state::PastedPixels | state::PastedPercent);
    if (h.twipsWidth || h.twipsHeight) {
        // There are 1440 twips to the inch: 2880 twips at 96 DPI become 192 pixels.
        control.pastedSize = {MulDiv(h.twipsWidth, WindowResolution(control, LOGPIXELSX), 1440),
                              MulDiv(h.twipsHeight, WindowResolution(control, LOGPIXELSY), 1440)};
        control.stateFlags |= state::PastedPixels;
    } else if (h.percentX || h.percentY) {
        control.pastedSize = {h.percentX, h.percentY};
        control.stateFlags |= state::PastedPercent;
    }
}

// Stores width and height as two 32-bit integers. A null or too small destination is skipped
// without an error, as the size is an optional extra of the load.
void WriteDisplaySize(ImageControl& control, LPARAM out) {
    if (!out) return;
    const SIZE size = LayoutSize(control, nullptr, control.zoom, control.stateFlags);
    const std::int32_t pair[2] = {size.cx, size.cy};
    if (WritableSpan(reinterpret_cast<void*>(out)) >= sizeof pair) std::memcpy(reinterpret_cast<void*>(out), pair, sizeof pair);
}

// --- 2026: a block read from a file handle -------------------------------------------------

class FileReader {
public:
    // Works at the handle's current position and does not close the handle, which stays with the
    // host.
    explicit FileReader(HANDLE file) : file_(file) {}
    void Read(void* into, std::uint64_t count) { ReadExact(file_, into, count, codes::FileRead); }
    // Windows allows seeking past the end of a file, so a block cut short shows up at a later
    // read, not here.
    void Skip(std::int64_t count) { Seek(count, FILE_CURRENT); }
    std::uint64_t Position() {
        LARGE_INTEGER at{};
        if (!::SetFilePointerEx(file_, LARGE_INTEGER{}, &at, FILE_CURRENT)) ThrowError(codes::FilePosition);
        return static_cast<std::uint64_t>(at.QuadPart);
    }
    void SeekTo(std::uint64_t position) { Seek(static_cast<std::int64_t>(position), FILE_BEGIN); }

private:
    void Seek(std::int64_t offset, DWORD method) {
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        if (!::SetFilePointerEx(file_, distance, nullptr, method)) ThrowError(codes::FilePosition);
    }
    HANDLE file_;
};

// The items of a version-220 block by reference, read one header at a time.
void WalkFileItems(ImageControl& control, FileReader& reader, std::uint64_t remaining) {
    // The count of bytes left in the block is reduced for each header and payload before the
    // payload is touched, so a false size cannot lead into data after the block. A tail too short
    // for a header is ignored.
    while (remaining >= ItemHeaderSize) {
        std::uint32_t header[3];
        reader.Read(header, sizeof header);
        remaining -= ItemHeaderSize;
        const std::uint32_t kind = header[0], size = header[1];
        if (kind == ItemEnd) return;
        if (size == 0) continue;
        if (size > remaining) ThrowError(code::ItemTooLarge);
        remaining -= size;
        // Other kinds are passed over by seeking, without allocating memory for them.
        if (kind != ItemFileName && kind != ItemExtension) {
            reader.Skip(size);
            continue;
        }
        std::vector<std::uint8_t> payload(size);
        reader.Read(payload.data(), size);
        std::wstring text = Utf16Text(payload.data(), size);
        if (kind == ItemFileName) {
            // An empty name item erases the name taken from the header.
            control.image.fileName.clear();
            if (!text.empty()) control.image.fileName = text;
        } else {
            // The format is reset first, so the item overrides the header's extension even when it
            // is empty.
            SetImageFormat(control, {});
            if (!text.empty() && text.size() < size / 2 + 1) {
                // Three characters are kept, the same limit as for the header extension in this
                // path: "tiff" becomes "tif".
                text.resize(std::min<std::size_t>(text.size(), 3));
                SelectWideExtension(control, text);
            }
        }
    }
}

// Reads the block and loads what it holds; `reachedDeferred` tells whether the deferred load ran.
void ReadBlockFromFile(ImageControl& control, FileReader& reader, BlockHeader& header, bool& reachedDeferred) {
    std::uint8_t raw[HeaderSize];
    reader.Read(raw, sizeof raw);
    header = CheckedHeader(raw);
    // Cannot wrap, since CheckedHeader has refused sizes below the header's own.
    std::uint64_t remaining = header.blockSize - HeaderSize;
    if (header.extension[0]) SelectExtension(control, HeaderExtension(header, 3));
    // The name is followed by one terminating byte, present even when the name is empty: length 10
    // takes 11 bytes, length 0 takes 1.
    const std::uint64_t nameArea = static_cast<std::uint64_t>(header.nameLength) + 1;
    if (remaining < nameArea) ThrowError(code::NameTooLong);
    if (header.nameLength > 0) {
        std::string name(nameArea, '\0');
        reader.Read(name.data(), nameArea);
        std::wstring text = ToWide(name.substr(0, static_cast<std::size_t>(header.nameLength)));
        CutAtNul(text);
        if (!text.empty()) control.image.fileName = text;
    } else {
        reader.Skip(1);
    }
    // Passes the gap and a second fixed byte. The position is now 26 + name length + gap from the
    // block start, where picture data or items begin.
    reader.Skip(std::int64_t{header.gap} + 1);
    // With a block size of 1000, no name and no gap, 974 bytes are left. The earlier check covered
    // just the name, so a gap that reaches past the block is caught here as a negative rest.
    const std::int64_t left = std::int64_t{header.blockSize} - 26 - header.nameLength - header.gap;
    if (left < 0) ThrowError(code::NameTooLong);
    // Without a name the rest of the block is the picture itself. With one, a version-220 block
    // continues with items, and a version-120 block has nothing more to read.
    if (control.image.fileName.empty()) {
        if (left > 0) {
            // Drops pending data that refers to the old buffer before the buffer is refilled.
            ClearFileBuffer(control);
            control.image.fileBuffer.Assign(static_cast<std::uint64_t>(left));
            reader.Read(control.image.fileBuffer.data(), static_cast<std::uint64_t>(left));
            ProcessBlockData(control, {});
        }
    } else if (header.version == 220) {
        WalkFileItems(control, reader, static_cast<std::uint64_t>(left));
    }
    // Set before the call, so that a failure inside DeferredLoad also counts as having reached it.
    reachedDeferred = true;
    DeferredLoad(control);
}

// --- 2027: a block in memory ----------------------------------------------------------------

struct ItemCursor {
    const std::uint8_t* at;
    std::uint64_t left;
};

// Walks an item list in memory; false when it ends as failed. With `applyHead`, a head record
// overlays the picture geometry.
bool WalkMemoryItems(ImageControl& control, ItemCursor items, bool applyHead) {
    // Unlike the file walk, an empty name or extension item is a failure here, because its payload
    // has no NUL. Items applied before a failure keep their effect.
    while (items.left >= ItemHeaderSize) {
        std::uint32_t header[3];
        std::memcpy(header, items.at, sizeof header);
        items.at += ItemHeaderSize;
        items.left -= ItemHeaderSize;
        const std::uint32_t kind = header[0], size = header[1];
        if (kind == ItemEnd) return true;
        if (size > items.left) return false;
        const std::uint8_t* payload = items.at;
        items.at += size;
        items.left -= size;
        if (kind == ItemFileName || kind == ItemExtension) {
            // The text must end within its payload; without a terminator the walk fails before
            // anything is stored.
            if (!HasNul(payload, size)) return false;
            const std::wstring text = Utf16Text(payload, size);
            if (kind == ItemFileName) {
                control.image.fileName = text;
            } else {
                SetImageFormat(control, {});
                if (!text.empty()) SelectWideExtension(control, text);
            }
        } else if (kind == ItemHead && applyHead && control.image.vector.sourceKey.format == FormatWmf && size > 3) {
            std::uint32_t declared;
            std::memcpy(&declared, payload, sizeof declared);
            if (declared == 0) continue;
            ImageContent& image = control.image;
            std::uint8_t geometry[MaxHeadBytes] = {};
            // The record states its own length, but the item size and the local buffer limit it as
            // well. The buffer starts zeroed, so copying all nine fields out of it is sound even
            // for a short record.
            const std::size_t taken = std::min<std::size_t>({declared, size, MaxHeadBytes});
            std::memcpy(geometry, payload, taken);
            // In order: record size, bounds, units per inch, mapping mode, xExt, yExt.
            std::int32_t field[9];
            std::memcpy(field, geometry, sizeof field);
            const auto keep = [&](std::size_t index, std::int32_t& into) {
                // A field is taken when the record covers it completely. A record of 20 bytes sets
                // the four bounds (the last ends at byte 20) and leaves units, mapping mode and
                // extents as they were.
                if (taken >= (index + 1) * 4) into = field[index];
            };
            keep(1, image.vector.bounds.left);
            keep(2, image.vector.bounds.top);
            keep(3, image.vector.bounds.right);
            keep(4, image.vector.bounds.bottom);
            keep(5, image.vector.unitsPerInch);
            keep(6, image.picture.mappingMode);
            keep(7, image.picture.xExt);
            keep(8, image.picture.yExt);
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
    // Without the tag these bytes belong to whatever the host placed next, so nothing is consumed.
    if (header[2] != GroupTag) return blockEnd;
    const std::uint8_t* groupStart = blockEnd + ItemHeaderSize;
    if (header[0] == ItemGroup && IsReadable(groupStart, header[1]) &&
        WalkMemoryItems(control, {groupStart, header[1]}, true))
        control.stateFlags |= image_state::GeometryGiven;
    // The tag alone decides that header and payload count as consumed, so an end mark or a failed
    // group is stepped over too. An end mark of size 0 returns the address right after its header.
    return groupStart + header[1];
}

const std::uint8_t* ReadBlockFromMemory(ImageControl& control, const std::uint8_t* block) {
    if (!block) ThrowError(code::NoBlock);
    // A null block is refused before this and leaves the current picture alone; any later failure
    // leaves the old picture gone.
    EmptyImage(control);
    if (!IsReadable(block, HeaderSize)) ThrowError(codes::UnknownFormat);
    const BlockHeader header = CheckedHeader(block);
    // Readability is probed in two steps, because the block size is known only after the header
    // has been read.
    if (!IsReadable(block, header.blockSize)) ThrowError(code::BadHeader);
    const std::uint64_t size = header.blockSize;
    ImageContent& image = control.image;
    if (header.extension[0]) SelectExtension(control, HeaderExtension(header, 4));
    if (header.nameLength != 0) {
        // Same layout as in the file path: name length 12 and gap 2 put the items at offset 40.
        const std::uint64_t start = 26 + std::uint64_t(header.nameLength) + std::uint64_t(header.gap);
        // The result is ignored on purpose of the fallback below: if the items yield no name, the
        // header's ANSI name is used.
        if (header.version == 220 && start < size) WalkMemoryItems(control, {block + start, size - start}, false);
        if (image.fileName.empty()) {
            if (size - HeaderSize < std::uint64_t(header.nameLength) + 1) ThrowError(code::NameTooLong);
            std::wstring name = ToWide(std::string(reinterpret_cast<const char*>(block + HeaderSize),
                                                   static_cast<std::size_t>(header.nameLength)));
            CutAtNul(name);
            image.fileName = name;
        }
        // With no format from header or items, the extension of the file name decides: "photo.tif"
        // gives "tif". A name without a dot selects no format.
        if (image.imageKey.IsNone() && !image.fileName.empty()) {
            const std::size_t dot = image.fileName.rfind(L'.');
            SelectWideExtension(control, dot == std::wstring::npos ? L"" : std::wstring_view(image.fileName).substr(dot + 1));
        }
    } else if (size > HeaderSize && 26 + std::uint64_t(header.gap) < size) {
        const std::uint64_t start = 26 + std::uint64_t(header.gap);
        ProcessBlockData(control, Bytes(block + start, static_cast<std::size_t>(size - start)));
    }
    // The deferred load needs a name or pending data to work from, and is left out when encoded
    // raster data is already present.
    if ((!image.fileName.empty() || image.pending.data) && image.raster.encoded.empty()) DeferredLoad(control);
    // Comes after the load because a head item is applied only when the source is known to be a
    // WMF, and it overwrites the picture's bounds and extents.
    const std::uint8_t* end = ApplyTrailingGroup(control, block + size);
    ApplyBlockScaling(control, header);
    return end;
}

std::uint64_t AnsiSize(const std::wstring& text) { return ToAnsi(text).size() + 1; }

} // namespace

LRESULT OnLoadBlockFile(ImageControl& control, WPARAM file, LPARAM displaySize) {
    std::uint32_t error = 0;
    FileReader reader(reinterpret_cast<HANDLE>(file));
    std::uint64_t start = 0;
    bool started = false, reachedDeferred = false;
    BlockHeader header{};
    try {
        start = reader.Position();
        // Tells the cleanup that the start position is valid. If the position could not be read,
        // the handle is not moved back.
        started = true;
        EmptyImage(control);
        ReadBlockFromFile(control, reader, header, reachedDeferred);
    } catch (...) {
        error = CurrentExceptionCode(code::LoadFileMemory, code::LoadFileFailure);
    }
    // Kept apart from the error code, which the next step may clear although the cleanup still has
    // to treat the load as failed.
    const bool failed = error != 0;
    // Only a failure to load a file that exists reaches the host.
    if (!(control.stateFlags & image_state::FileExists) || error == codes::UnknownFormat) error = 0;
    try {
        // The buffers serve the load alone and are released after success and failure alike.
        ClearFileBuffer(control);
        ReleaseRepairedCopy(control);
        if (!failed) {
            ApplyBlockScaling(control, header);
            // Puts the handle exactly at the block's end, even if the item walk stopped early: a
            // block of 500 bytes starting at 100 leaves it at 600.
            reader.SeekTo(start + header.blockSize);
        } else if (started) {
            // A load that failed before the deferred stage leaves an empty control; after that
            // stage, the control stays as DeferredLoad left it. Either way the handle returns to
            // where the host had it.
            if (!reachedDeferred) EmptyImage(control);
            reader.SeekTo(start);
        }
        WriteDisplaySize(control, displaySize);
        Refresh(control);
    } catch (...) {
        // The load's own error takes precedence over one raised during cleanup.
        if (error == 0) error = CurrentExceptionCode(code::LoadFileMemory, code::LoadFileFailure);
    }
    // A suppressed failure also returns 1, so the host can notice it only from the handle being
    // back at the start.
    if (error == 0) return 1;
    ReportError(control, error);
    return 0;
}

LRESULT OnLoadBlock(ImageControl& control, WPARAM, LPARAM block) {
    const std::uint8_t* end = nullptr;
    std::uint32_t error = 0;
    try {
        end = ReadBlockFromMemory(control, reinterpret_cast<const std::uint8_t*>(block));
    } catch (...) {
        error = CurrentExceptionCode(code::LoadMemory, code::LoadFailure);
    }
    Refresh(control);
    // The result is the address after the last byte consumed, including a trailing group, so the
    // host can go on reading there.
    if (error == 0) return reinterpret_cast<LRESULT>(end);
    ReportError(control, error);
    // A block that holds no picture still hands back where it ends.
    if (error == codes::UnknownFormat && block && IsReadable(reinterpret_cast<const void*>(block), HeaderSize)) {
        // The size is read straight from offset 4, as the exception left no parsed header. memcpy
        // is used because the block may be unaligned.
        std::uint32_t size;
        std::memcpy(&size, reinterpret_cast<const std::uint8_t*>(block) + 4, sizeof size);
        return block + size;
    }
    return 0;
}

// Builds the complete block just to measure it, so the size matches what OnSaveBlock writes for
// the same flags while the control is unchanged.
LRESULT OnBlockSize(ImageControl& control, WPARAM flags, LPARAM) {
    return Guarded(control, code::SizeMemory, code::SizeFailure, LRESULT{0}, [&] {
        return static_cast<LRESULT>(BuildTransferBlock(control, static_cast<std::uint32_t>(flags), BlockTarget::Memory).size());
    });
}

LRESULT OnSaveBlock(ImageControl& control, WPARAM flags, LPARAM destination) {
    return Guarded(control, code::SaveMemory, code::SaveFailure, LRESULT{0}, [&] {
        auto* target = reinterpret_cast<std::uint8_t*>(destination);
        if (!target) ThrowError(code::NoDestination);
        const auto block = BuildTransferBlock(control, static_cast<std::uint32_t>(flags), BlockTarget::Memory);
        // The block is finished and the destination measured before the first byte is copied, so a
        // failure leaves the host's memory untouched.
        if (WritableSpan(target) < block.size()) ThrowError(code::NoDestination);
        std::memcpy(target, block.data(), block.size());
        return reinterpret_cast<LRESULT>(target + block.size());
    });
}

LRESULT OnSaveBlockFile(ImageControl& control, WPARAM file, LPARAM flags) {
    return Guarded(control, code::SaveFileMemory, code::SaveFileFailure, LRESULT{0}, [&] {
        // The parameters are the other way round than in OnSaveBlock: the handle comes first and
        // the flags second, of which the low 16 bits count.
        const auto block =
            BuildTransferBlock(control, static_cast<std::uint32_t>(flags) & 0xFFFF, BlockTarget::File);
        WriteExact(reinterpret_cast<HANDLE>(file), block.data(), block.size(), codes::FileWrite);
        return LRESULT{1};
    });
}

// Has two modes. With a buffer it copies the file name and returns its length; without one it
// returns a global memory handle holding the source file's bytes or, for an unnamed metafile, its
// bits. A buffer with capacity 0 gives 0.
LRESULT OnGetSource(ImageControl& control, WPARAM capacity, LPARAM buffer) {
    return Guarded(control, code::SourceMemory, code::SourceFailure, LRESULT{0}, [&]() -> LRESULT {
        const ImageContent& image = control.image;
        auto* text = reinterpret_cast<wchar_t*>(buffer);
        if (text && capacity) {
            // Capacity counts characters, while the writable range is measured in bytes.
            if (WritableSpan(text) < capacity * sizeof(wchar_t)) return 0;
            text[0] = L'\0';
            // The terminator needs room too: a name of 10 characters takes a capacity of 11. A
            // name that does not fit is not truncated; the host gets an empty string and 0.
            if (image.fileName.empty() || image.fileName.size() >= capacity) return 0;
            std::memcpy(text, image.fileName.c_str(), (image.fileName.size() + 1) * sizeof(wchar_t));
            return static_cast<LRESULT>(image.fileName.size());
        }
        if (text) return 0;
        if (!image.fileName.empty()) {
            try {
                ByteBlock bytes;
                ReadFileByName(image.fileName.c_str(), bytes);
                GlobalBuffer out;
                out.Allocate(bytes.size(), GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE);
                std::memcpy(out.Lock(true), bytes.data(), bytes.size());
                // Detach releases the handle from this object, so the block survives the return
                // and belongs to the receiver.
                return reinterpret_cast<LRESULT>(out.Detach());
            } catch (const wk::exception&) {
                return 0; // a file that cannot be read gives no block and no report
            }
        }
        GlobalBuffer out;
        // The format key and the matching handle must both be present; a picture that is neither
        // WMF nor EMF gives 0.
        if (image.vector.vectorKey.format == FormatWmf && image.vector.wmf) WmfBitsInto(image.vector.wmf.get(), out);
        else if (image.vector.vectorKey.format == FormatEmf && image.vector.emf) EmfBitsInto(image.vector.emf.get(), out);
        else return 0;
        return reinterpret_cast<LRESULT>(out.Detach());
    });
}

} // namespace wk::qzic
