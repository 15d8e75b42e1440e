/*
 * Loads a picture from an open file handle or from host memory, and holds the loading of raw bytes
 * that the record message shares. OnLoadRequest copies and checks the host's record, picks the
 * source, writes the file-name flags back and decides which failures are reported. File contents
 * pass through LoadBytes, while LoadFromMemory works on the host's pointer directly; both separate
 * transfer blocks from other data before decoding.
 */
#include "control/load_request.h"

#include "base/error_codes.h"
#include "control/clipboard_copy.h"
#include "control/error_report.h"
#include "base/exception.h"
#include "control/image_control.h"
#include "win/resources/files.h"
#include "win/resources/readable_span.h"
#include "image/block_header.h"
#include "image/load_pipeline.h"
#include "include/qz34_ic.h"

#include <cstring>

namespace wk::qzic {

namespace {


void LoadFromHandle(ImageControl& control, HANDLE file) {
    ByteBlock bytes;
    // Read before the picture is emptied, so a read that throws leaves the old picture in place.
    ReadFileByHandle(file, bytes);
    EmptyImage(control);
    LoadBytes(control, bytes.bytes());
}

void LoadFromMemory(ImageControl& control, const std::uint8_t* data, std::uint32_t length) {
    // The host's pointer is read only as far as its memory goes. Bytes that are not there (an
    // unreadable pointer, or a length or block size beyond the readable memory) are a bad request,
    // reported before the picture is emptied; only readable bytes that hold no picture are a
    // silent miss.
    if (!data || !IsReadable(data, length == 0 ? 1 : length)) ThrowError(codes::LoadBadRequest);
    // Length 0 means the host gave no size. Lengths 1 to 3 are too short for the block test and go
    // on as ordinary data.
    const bool block = (length == 0 || length >= 4) && IsReadable(data, 4) && LooksLikeTransferBlock(data);
    if (block) {
        std::uint64_t size = length;
        if (size == 0) {
            // The header must be readable before its size field is used, and then the whole size
            // it states.
            if (!IsReadable(data, BlockHeaderSize)) ThrowError(codes::LoadBadRequest);
            size = ReadBlockHeader(data).blockSize;
            if (!IsReadable(data, static_cast<std::size_t>(size))) ThrowError(codes::LoadBadRequest);
        }
        EmptyImage(control);
        if (length != 0 && length < SmallestBlock) return;
        LoadTransferBlock(control.image, PictureWindowOf(control), Bytes(data, static_cast<std::size_t>(size)));
        return;
    }
    EmptyImage(control);
    // Only a block states its own size; other data without a length has no known end.
    if (length == 0) ThrowError(codes::UnknownFormat);
    DecodeFromMemory(control.image, PictureWindowOf(control), Bytes(data, length));
    SetImageFormat(control.image, {});
}

} // namespace

// A block shorter than SmallestBlock loads nothing and throws nothing, so an emptied control stays
// empty.
void LoadBytes(ImageControl& control, Bytes bytes) {
    if (bytes.size() >= 4 && LooksLikeTransferBlock(bytes.data())) {
        if (bytes.size() >= SmallestBlock) LoadTransferBlock(control.image, PictureWindowOf(control), bytes);
        return;
    }
    DecodeFromMemory(control.image, PictureWindowOf(control), bytes);
    SetImageFormat(control.image, {});
}

LRESULT OnLoadRequest(ImageControl& control, WPARAM, LPARAM lParam) {
    KeepOffersOfPicture(control);
    auto* record = reinterpret_cast<std::uint8_t*>(lParam);
    ICLoadRequest request{};
    std::uint32_t code = 0;
    bool valid = false;
    try {
        if (!record || !IsReadable(record, sizeof request)) ThrowError(codes::LoadBadRequest);
        std::memcpy(&request, record, sizeof request);
        if (request.size < sizeof request) ThrowError(codes::LoadBadRequest);
        valid = true;
        const HANDLE file = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(request.file));
        // Only INVALID_HANDLE_VALUE selects the memory source; a zero handle still counts as a
        // file.
        if (file != INVALID_HANDLE_VALUE) LoadFromHandle(control, file);
        else LoadFromMemory(control, reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(request.data)),
                            request.length);
    } catch (...) {
        code = CurrentExceptionCode(codes::LoadRequestMemory, codes::LoadRequestFailure);
    }
    // Also done after a failed load, since the flags describe the control as it is now. Readable
    // memory may still be read-only, hence the separate check.
    if (valid && WritableSpan(record) >= sizeof request) {
        std::uint32_t flags = request.flags;
        if (!control.image.fileName().empty()) flags = (flags | IC_LOAD_HAS_FILE_NAME) & ~IC_LOAD_NO_FILE_NAME;
        else flags = (flags | IC_LOAD_NO_FILE_NAME) & ~IC_LOAD_HAS_FILE_NAME;
        std::memcpy(record + offsetof(ICLoadRequest, flags), &flags, sizeof flags);
    }
    // A source without a recognisable picture counts as handled: the answer is 1 and nothing is
    // reported.
    if (code == 0 || code == codes::NoImageData || code == codes::UnknownFormat) return 1;
    ReportError(control, code);
    return 0;
}

} // namespace wk::qzic
