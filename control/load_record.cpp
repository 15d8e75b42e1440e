/*
 * Answers the load-record message: a 24-byte host record becomes a loaded picture, and the
 * picture's natural size becomes the result. OnLoadRecord copies the record, empties the control
 * and hands over to LoadNamedFile or LoadBlock. Both collect the data in a ByteBlock and finish in
 * LoadBytes, which the load request uses for files too. Failures inside the load travel as thrown
 * codes to one catch, which turns them into one of two result values.
 */
#include "control/load_record.h"

#include "control/clip_data.h"
#include "control/clipboard_copy.h"
#include "base/error_codes.h"
#include "control/error_report.h"
#include "base/exception.h"
#include "control/image_control.h"
#include "control/layout_size.h"
#include "win/resources/files.h"
#include "win/resources/global_buffer.h"
#include "win/resources/readable_span.h"
#include "image/load_pipeline.h"
#include "control/load_request.h"

#include "include/qz34_ic.h"

#include <cstring>
#include <string>

namespace wk::qzic {

namespace {

constexpr LRESULT NoDataResult = 0x10000, FailureResult = 0x20000;
constexpr std::size_t RecordSize = 24;
constexpr std::size_t LongestName = 32767;

// The record is copied as raw bytes after RecordSize bytes were found readable, so the two sizes
// must agree.
static_assert(sizeof(ICLoadRecord) == RecordSize);

// The host's name, read only as far as its memory goes. A name without its NUL in readable
// memory is bad input, not a missing file.
std::wstring HostName(const wchar_t* name) {
    std::wstring text;
    // Each character is probed before it is read. The terminator must come within 32767
    // characters, so the longest accepted name has 32766.
    for (std::size_t i = 0; i < LongestName; ++i) {
        if (!IsReadable(name + i, sizeof(wchar_t))) ThrowError(codes::RecordFailure);
        if (name[i] == L'\0') return text;
        text.push_back(name[i]);
    }
    ThrowError(codes::RecordFailure);
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) noexcept {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

void LoadNamedFile(ImageControl& control, const std::wstring& name) {
    if (name.empty()) ThrowError(codes::NoImageData);
    ImageContent& image = control.image;
    // Set before the file is looked for, so that a missing file still leaves its name for the
    // placeholder to show.
    SetFileName(image, name);
    if (!FileIsReadable(name.c_str())) {
        SetFileExists(image, false);
        ThrowError(codes::NoImageData);
    }
    SetFileExists(image, true);
    wchar_t full[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(name.c_str(), MAX_PATH, full, nullptr);
    // On success the length excludes the NUL; for a short buffer it is the size needed. MAX_PATH
    // or more therefore means `full` is unusable, and the given name stays.
    if (length != 0 && length < MAX_PATH && !SameIgnoringCase(name, full)) SetFileName(image, full);
    ByteBlock bytes;
    ReadFileByName(image.fileName().c_str(), bytes);
    const std::wstring kept = image.fileName();
    LoadBytes(control, bytes.bytes());
    if (image.fileName().empty()) SetFileName(image, kept);
}

void LoadBlock(ImageControl& control, HANDLE block, std::uint32_t byteCount) {
    if (!block) ThrowError(codes::NoImageData);
    const std::uint64_t available = ::GlobalSize(static_cast<HGLOBAL>(block));
    // A count of 0 takes the whole block. With a block of 500 bytes, 0 loads 500 and 600 is
    // refused.
    const std::uint64_t size = byteCount != 0 ? byteCount : available;
    if (size == 0 || size > available) ThrowError(codes::NoImageData);
    ByteBlock bytes;
    {
        const LockedBlock locked(block, size);
        if (!locked.data()) ThrowError(codes::NoImageData);
        bytes.Assign(locked.size(), locked.data());
    }
    LoadBytes(control, bytes.bytes());
}

} // namespace

// Every failure only selects the result; none is reported.
LRESULT OnLoadRecord(ImageControl& control, WPARAM, LPARAM lParam) {
    const void* pointer = reinterpret_cast<const void*>(lParam);
    if (!pointer || !IsReadable(pointer, RecordSize)) return FailureResult;
    ICLoadRecord record;
    std::memcpy(&record, pointer, sizeof record);
    std::uint32_t code = 0;
    try {
        // The name is read before the picture is touched, so that a bad one loses nothing.
        const bool named = record.fileName != 0;
        const std::wstring name =
            named ? HostName(reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(record.fileName))) : std::wstring();
        KeepOffersOfPicture(control);
        EmptyImage(control);
        if (named) LoadNamedFile(control, name);
        else LoadBlock(control, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(record.block)), record.length);
        // Must follow the load, because LoadBytes sets the format itself and would overwrite the
        // hint.
        if (record.formatHint != 0) SetImageFormat(control.image, FormatKey{NoFormat, record.formatHint});
        const SIZE size = NaturalSize(control);
        // Width in the low word, height in the high word: 640 × 480 gives 0x01E00280.
        return static_cast<LRESULT>((static_cast<std::uint32_t>(size.cx) & 0xFFFF) |
                                    ((static_cast<std::uint32_t>(size.cy) & 0xFFFF) << 16));
    } catch (...) {
        code = CurrentExceptionCode(codes::RecordMemory, codes::RecordFailure);
    }
    return code == codes::NoImageData ? NoDataResult : FailureResult;
}

} // namespace wk::qzic
