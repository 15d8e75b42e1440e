#include "control/save_request.h"

#include "base/error_codes.h"
#include "control/error_report.h"
#include "control/image_control.h"
#include "win/resources/files.h"
#include "win/resources/readable_span.h"
#include "control/save_work.h"
#include "image/active_code_page.h"
#include "image/picture_transfer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace wk::qzic {

namespace {

constexpr std::size_t ShortestRecord = 72;
constexpr std::size_t RecordWithClip = 80;

template <typename T>
T* HostPointer(ULONGLONG value) noexcept {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(value));
}

// The host's record as far as its size field says, but never past readable memory.
void ReadRecord(const std::uint8_t* record, SaveWork& work) {
    if (!record || !IsReadable(record, sizeof(WORD))) ThrowError(codes::SaveRequestBadRecord);
    WORD size = 0;
    std::memcpy(&size, record, sizeof size);
    if (size < ShortestRecord) ThrowError(codes::SaveRequestBadRecord);
    const std::size_t taken = std::min<std::size_t>(size, sizeof work.request);
    if (!IsReadable(record, taken)) ThrowError(codes::SaveRequestBadRecord);
    std::memcpy(&work.request, record, taken);
    if (size < RecordWithClip) work.request.clip = 0;
}

// A rectangle the record points at; false for none or an empty one. Unreadable memory is a bad record.
bool ReadRect(ULONGLONG pointer, RECT& rect) {
    const auto* at = HostPointer<const RECT>(pointer);
    if (!at) return false;
    if (!IsReadable(at, sizeof(RECT))) ThrowError(codes::SaveRequestBadRecord);
    std::memcpy(&rect, at, sizeof rect);
    return rect.left < rect.right && rect.top < rect.bottom;
}

bool ReadText(ULONGLONG pointer, std::wstring& text) {
    const auto* at = HostPointer<const wchar_t>(pointer);
    if (!at) return false;
    if (!ReadableText(at, text)) ThrowError(codes::SaveRequestBadRecord);
    return true;
}

void ChooseDestination(SaveWork& work) {
    const ICSaveRequest& r = work.request;
    // The first match wins, so a buffer outranks a file and a file a context. Only
    // INVALID_HANDLE_VALUE means no file; a field left at 0 selects the file handle.
    if (r.buffer) work.destination = SaveDestination::CopyOut;
    else if (HostPointer<void>(r.file) != INVALID_HANDLE_VALUE) work.destination = SaveDestination::FileHandle;
    else if (r.dc) work.destination = SaveDestination::DeviceContext;
    else work.destination = SaveDestination::Prepare;
}

// The target, the visible part the clip leaves of it, and the margins cut off.
void ReadRectangles(SaveWork& work) {
    CropState& crop = work.crop;
    RECT target{}, clip{};
    crop.hasTarget = ReadRect(work.request.target, target);
    if (crop.hasTarget) work.target = target;
    crop.hasClip = ReadRect(work.request.clip, clip);
    crop.target = {work.target.right - work.target.left, work.target.bottom - work.target.top};
    crop.visible = crop.target;
    if (!crop.hasClip) return;
    RECT visible{};
    if (!::IntersectRect(&visible, &work.target, &clip)) {
        work.cropMode = 2;
        if (work.destination != SaveDestination::DeviceContext) ThrowError(codes::NothingVisible);
        return;
    }
    if (::EqualRect(&visible, &work.target)) return;
    work.cropMode = 1;
    crop.cropped = true;
    crop.visible = {visible.right - visible.left, visible.bottom - visible.top};
    crop.margins = {visible.left - work.target.left, visible.top - work.target.top, work.target.right - visible.right,
                    work.target.bottom - visible.bottom};
    crop.visibleRect = {visible.left, visible.top, visible.right, visible.bottom};
}

TransferVersion VersionOf(const SaveWork& work) noexcept {
    return work.Flag(IC_SAVE_VERSION_120) ? TransferVersion::NoItems : TransferVersion::WithItems;
}

void SaveToFileHandle(ImageControl& control, SaveWork& work) {
    control.transfer.Reset();
    work.request.length = 0;
    PrepareOrCopyOut(control, work);
    const TransferRecord& record = control.transfer;
    const TransferContent content = ContentOf(record);
    const std::uint64_t size = MeasureTransferBlock(content, VersionOf(work), ActiveCodePage());
    if (size == 0) ThrowError(codes::SaveRequestFailure);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size), 0);
    if (WriteTransferBlock(content, block, VersionOf(work), ActiveCodePage()) != size) ThrowError(codes::SaveRequestFailure);
    WriteExact(HostPointer<void>(work.request.file), block.data(), block.size(), codes::FileWrite);
    work.request.length = static_cast<DWORD>(size);
}

void Run(ImageControl& control, SaveWork& work) {
    switch (work.destination) {
    case SaveDestination::Prepare:
        // An earlier result is dropped, so a failed prepare cannot be followed by a copy-out of
        // old data. CopyOut must not do this, as the record is what it delivers.
        control.transfer.Reset();
        work.request.length = 0;
        PrepareOrCopyOut(control, work);
        break;
    case SaveDestination::CopyOut: PrepareOrCopyOut(control, work); break;
    case SaveDestination::FileHandle: SaveToFileHandle(control, work); break;
    case SaveDestination::DeviceContext: SaveToDevice(control, work); break;
    }
}

// Hands the byte count and the flags word back, where the host's record can take them.
void WriteBack(std::uint8_t* record, const SaveWork& work) noexcept {
    // Just these two fields are written, not the whole copied record, and only if the memory up to
    // the end of the flags is writable.
    constexpr std::size_t end = offsetof(ICSaveRequest, flags) + sizeof(DWORD);
    if (WritableSpan(record) < end) return;
    std::memcpy(record + offsetof(ICSaveRequest, length), &work.request.length, sizeof(DWORD));
    std::memcpy(record + offsetof(ICSaveRequest, flags), &work.request.flags, sizeof(DWORD));
}

} // namespace

LRESULT OnSaveRequest(ImageControl& control, WPARAM, LPARAM lParam) {
    auto* record = reinterpret_cast<std::uint8_t*>(lParam);
    SaveWork work;
    bool valid = false;
    const LRESULT result = GuardedHandler(control, codes::SaveRequestMemory, codes::SaveRequestFailure, LRESULT{0}, [&] {
        ReadRecord(record, work);
        valid = true;
        const std::uint32_t quality = work.request.quality;
        work.quality = quality >= 1 && quality <= 100 ? quality : 100;
        ChooseDestination(work);
        ReadRectangles(work);
        work.hasReferenceFile = ReadText(work.request.directory, work.directory) &&
                                ReadText(work.request.fileName, work.name);
        Run(control, work);
        return LRESULT{1};
    });
    if (valid) WriteBack(record, work);
    return result;
}

} // namespace wk::qzic
