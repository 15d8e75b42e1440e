/*
 * Loads a picture from a transfer block at the current position of a file the host has open.
 * OnLoadBlockFile notes the start position, empties the control and lets ReadBlockFromFile take
 * the header, the name and the rest in file order through one FileReader. After that the image
 * holds either picture data or a file name, and the deferred load turns it into a picture. A
 * success leaves the file pointer just past the block and a failure puts it back at the start, so
 * the host can go on from a known place.
 */
#include "control/block_messages.h"

#include "base/error_codes.h"
#include "control/clipboard_copy.h"
#include "control/error_report.h"
#include "base/exception.h"
#include "control/image_control.h"
#include "win/resources/files.h"
#include "win/resources/text.h"
#include "exchange/data_items.h"
#include "control/block_reading.h"
#include "image/load_pipeline.h"

#include <algorithm>
#include <string>
#include <vector>

namespace wk::qzic {

namespace {

constexpr std::size_t HeaderSize = BlockHeaderSize;

class FileReader {
public:
    // The handle stays the host's: nothing here closes it, and each read or seek moves the file
    // pointer the host sees.
    explicit FileReader(HANDLE file) : file_(file) {}
    void Read(void* into, std::uint64_t count) { ReadExact(file_, into, count, codes::FileRead); }
    // Moving past the end of the file is no error to SetFilePointerEx, so a skip that is too long
    // does not fail here.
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
    // `remaining` counts the unread bytes of the block. It is lowered by each header and payload
    // before the payload is used, so no item can reach past the block's end.
    while (remaining >= ItemHeaderSize) {
        std::uint32_t header[3];
        reader.Read(header, sizeof header);
        remaining -= ItemHeaderSize;
        const std::uint32_t kind = header[0], size = header[1];
        if (kind == ItemEnd) return;
        if (size == 0) continue;
        if (size > remaining) ThrowError(codes::ItemTooLarge);
        remaining -= size;
        if (kind != ItemFileName && kind != ItemExtension) {
            reader.Skip(size);
            continue;
        }
        std::vector<std::uint8_t> payload(size);
        reader.Read(payload.data(), size);
        std::wstring text = Utf16Text(payload.data(), size);
        if (kind == ItemFileName) {
            SetFileName(control.image, text);
        } else {
            // The format chosen so far is dropped first, so an empty extension item leaves the
            // picture without one.
            SetImageFormat(control.image, {});
            if (!text.empty() && text.size() < size / 2 + 1) {
                // At most three characters count, as with the header's extension in this reader:
                // "tiff" is looked up as "tif".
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
    // CheckedHeader has refused sizes below the header's own and negative lengths, so this
    // subtraction cannot wrap.
    std::uint64_t remaining = header.blockSize - HeaderSize;
    if (header.extension[0]) SelectExtension(control, HeaderExtension(header, 3));
    const std::uint64_t nameArea = static_cast<std::uint64_t>(header.nameLength) + 1;
    // Tested before the string is allocated, so a name length beyond the block costs no memory.
    if (remaining < nameArea) ThrowError(codes::NameTooLong);
    if (header.nameLength > 0) {
        std::string name(nameArea, '\0');
        reader.Read(name.data(), nameArea);
        std::wstring text = ToWide(name.substr(0, static_cast<std::size_t>(header.nameLength)));
        CutAtNul(text);
        if (!text.empty()) SetFileName(control.image, text);
    } else {
        reader.Skip(1);
    }
    reader.Skip(std::int64_t{header.gap} + 1);
    // Worked out in 64 bits from the header fields: a block of 100 bytes with a name of 10 and a
    // gap of 4 leaves 60.
    const std::int64_t left = std::int64_t{header.blockSize} - 26 - header.nameLength - header.gap;
    if (left < 0) ThrowError(codes::NameTooLong);
    // Without a name the rest of the block is the picture itself. With one, only version 220 has
    // items to read, and those may replace the name.
    if (control.image.fileName().empty()) {
        if (left > 0) {
            std::uint8_t* buffer = NewFileBuffer(control.image, static_cast<std::uint64_t>(left));
            reader.Read(buffer, static_cast<std::uint64_t>(left));
            ProcessBlockData(control.image, PictureWindowOf(control), {});
        }
    } else if (header.version == 220) {
        WalkFileItems(control, reader, static_cast<std::uint64_t>(left));
    }
    // Set before the call, so a deferred load that throws still counts as reached and the handler
    // does not empty the image.
    reachedDeferred = true;
    DeferredLoad(control.image, PictureWindowOf(control));
}

} // namespace

LRESULT OnLoadBlockFile(ImageControl& control, WPARAM file, LPARAM displaySize) {
    KeepOffersOfPicture(control);
    std::uint32_t error = 0;
    FileReader reader(reinterpret_cast<HANDLE>(file));
    std::uint64_t start = 0;
    bool started = false, reachedDeferred = false;
    BlockHeader header{};
    try {
        start = reader.Position();
        // If even the position cannot be read, this stays false, and the old picture and the file
        // pointer are left alone.
        started = true;
        EmptyImage(control);
        ReadBlockFromFile(control, reader, header, reachedDeferred);
    } catch (...) {
        error = CurrentExceptionCode(codes::LoadFileMemory, codes::LoadFileFailure);
    }
    // Kept apart from `error`, which the next statement may clear: the file is still rewound after
    // a failure that the host sees as 1.
    const bool failed = error != 0;
    // Only a failure to load a file that exists reaches the host.
    if (!(control.image.flags() & image_state::FileExists) || error == codes::UnknownFormat) error = 0;
    try {
        ClearFileBuffer(control.image);
        ReleaseRepairedCopy(control.image);
        if (!failed) {
            ApplyBlockScaling(control, header);
            // Goes by the stated size, not by what was read: a 200-byte block at 1000 leaves the
            // pointer at 1200.
            reader.SeekTo(start + header.blockSize);
        } else if (started) {
            if (!reachedDeferred) EmptyImage(control);
            reader.SeekTo(start);
        }
        WriteDisplaySize(control, displaySize);
        Refresh(control);
    } catch (...) {
        // An earlier error wins over one from the tidying up.
        if (error == 0) error = CurrentExceptionCode(codes::LoadFileMemory, codes::LoadFileFailure);
    }
    if (error == 0) return 1;
    ReportError(control, error);
    return 0;
}

} // namespace wk::qzic
