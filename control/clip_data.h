#pragma once
// Clipboard data handles and who frees them. A handle placed on a clipboard belongs to that
// clipboard; until then it belongs to an OwnedClipData, which frees it by its format.
#include <windows.h>

#include <cstdint>
#include <utility>

namespace wk::qzic {

// Formats that RegisterClipboardFormat hands out.
inline constexpr UINT FirstRegisteredFormat = 0xC000;
inline constexpr UINT LastRegisteredFormat = 0xFFFF;

// Frees `data` as the clipboard would for `format`: a standard format by its medium
// (clipboard_formats.h), a registered format as a global block; any other format is left
// alone. Null does nothing.
void ReleaseClipData(UINT format, HANDLE data) noexcept;

// One rendering waiting to be placed: the handle and, for a global block, its byte count
// (0 when not known).
class OwnedClipData {
public:
    OwnedClipData() noexcept = default;
    OwnedClipData(UINT format, HANDLE data, std::uint64_t size = 0) noexcept
        : format_(format), data_(data), size_(size) {}
    OwnedClipData(OwnedClipData&& other) noexcept
        : format_(other.format_), data_(std::exchange(other.data_, nullptr)), size_(other.size_) {}
    OwnedClipData& operator=(OwnedClipData&& other) noexcept {
        if (this != &other) {
            ReleaseClipData(format_, data_);
            format_ = other.format_;
            data_ = std::exchange(other.data_, nullptr);
            size_ = other.size_;
        }
        return *this;
    }
    OwnedClipData(const OwnedClipData&) = delete;
    OwnedClipData& operator=(const OwnedClipData&) = delete;
    ~OwnedClipData() { ReleaseClipData(format_, data_); }

    UINT format() const noexcept { return format_; }
    HANDLE get() const noexcept { return data_; }
    std::uint64_t size() const noexcept { return size_; }
    explicit operator bool() const noexcept { return data_ != nullptr; }
    HANDLE release() noexcept { return std::exchange(data_, nullptr); }

private:
    UINT format_ = 0;
    HANDLE data_ = nullptr;
    std::uint64_t size_ = 0;
};

// A global block locked for reading. The size is the placer's when it gave one that fits the
// block, else the block's own; a handle that cannot be locked reads as empty.
class LockedBlock {
public:
    LockedBlock(HANDLE block, std::uint64_t size) noexcept;
    ~LockedBlock();
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    const std::uint8_t* data() const noexcept { return data_; }
    std::uint64_t size() const noexcept { return size_; }

private:
    HGLOBAL block_;
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

} // namespace wk::qzic
