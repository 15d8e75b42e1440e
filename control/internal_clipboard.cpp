/*
 * Keeps one in-process list of entries and runs the system clipboard's protocol over it. Open
 * records the opener, Empty makes it the owner, SetData adds handles or delayed (null) entries,
 * and GetData has the owner render a delayed one by a sent message. While that message is out,
 * renderTarget_ is set, which lets SetData work on a closed clipboard and fill an entry in place.
 * ValidateOwner drops the delayed entries once the owner's window is gone, since nobody could
 * render them.
 */
#include "control/internal_clipboard.h"

#include "control/clip_data.h"
#include "control/clipboard_formats.h"

#include <algorithm>
#include <new>

namespace wk::qzic {

namespace {

constexpr int FormatNameCapacity = 128;

InternalClipboard* instance = nullptr;

// The checks SetData makes on a handle before the clipboard takes it: a standard format must be
// one the library knows how to free, and a handle of the kind its medium says.
bool AcceptableData(UINT format, HANDLE data) noexcept {
    const StandardFormat* standard = FindStandardFormat(format);
    // Outside the table only registered formats pass, and the name lookup proves that the number
    // is registered. A name longer than the buffer is cut and still counts.
    if (!standard) {
        if (format < FirstRegisteredFormat || format > LastRegisteredFormat) return false;
        wchar_t name[FormatNameCapacity];
        return ::GetClipboardFormatNameW(format, name, FormatNameCapacity) > 0;
    }
    switch (standard->medium) {
    case ClipMedium::Bitmap: return !data || ::GetObjectType(static_cast<HGDIOBJ>(data)) == OBJ_BITMAP;
    case ClipMedium::MetafilePict: {
        if (!data) return true;
        const HGLOBAL block = static_cast<HGLOBAL>(data);
        // The size is checked before the block is read as a METAFILEPICT, and hMF is read before
        // the unlock, while the pointer is still valid.
        if (::GlobalSize(block) < sizeof(METAFILEPICT)) return false;
        const auto* picture = static_cast<const METAFILEPICT*>(::GlobalLock(block));
        if (!picture) return false;
        const bool metafile = picture->hMF && ::GetObjectType(picture->hMF) == OBJ_METAFILE;
        ::GlobalUnlock(block);
        return metafile;
    }
    case ClipMedium::GlobalBlock:
    case ClipMedium::EnhMetafile: return true;
    }
    return false;
}

} // namespace

namespace clipboard {
// Runs when the last Entry goes, so a copy held by a running method keeps the handle alive after
// the entry has left the list.
ClipItem::~ClipItem() {
    ReleaseClipData(format, data);
    format = 0;
    data = nullptr;
    size = 0;
}
} // namespace clipboard

// Opens do not nest, even for the same window. After Open(nullptr) and Empty there is no owner, so
// SetData fails.
bool InternalClipboard::Open(HWND window) noexcept {
    if (isOpen_) return false;
    if (window && !::IsWindow(window)) return false;
    isOpen_ = true;
    opener_ = window;
    return true;
}

bool InternalClipboard::Close() noexcept {
    if (!isOpen_) return false;
    // Both flags are reset before Clear runs. With isOpen_ still set, Clear would only ask for
    // another clear; with clearPending_ still set, the Close inside Clear would start it again.
    isOpen_ = false;
    opener_ = nullptr;
    if (clearPending_) {
        clearPending_ = false;
        Clear();
    }
    return true;
}

bool InternalClipboard::Empty() noexcept {
    if (!isOpen_) return false;
    const HWND previous = owner_;
    // Entries are released outside the list, so that a release never sees a half-changed list.
    std::vector<Entry> released;
    released.swap(entries_);
    released.clear();
    renderTarget_ = nullptr;
    owner_ = opener_;
    ValidateOwner();
    // Sent last, so that a handler calling back finds the list emptied and the new owner in place.
    // An owner that empties its own clipboard is not told.
    if (previous && previous != owner_ && ::IsWindow(previous)) ::SendMessageW(previous, WM_DESTROYCLIPBOARD, 0, 0);
    return true;
}

bool InternalClipboard::ValidateOwner() noexcept {
    if (owner_ && ::IsWindow(owner_)) return true;
    owner_ = nullptr;
    renderTarget_ = nullptr;
    DropDelayed();
    return false;
}

void InternalClipboard::DropDelayed() noexcept {
    std::erase_if(entries_, [](const Entry& entry) { return entry->data == nullptr; });
}

InternalClipboard::Entry InternalClipboard::Find(UINT format) const noexcept {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e->format == format; });
    return found == entries_.end() ? nullptr : *found;
}

// Compares pointers, not formats. The argument must be a copy, not an element of entries_, because
// erasing shifts the elements while they are compared.
void InternalClipboard::Remove(const Entry& entry) noexcept {
    std::erase(entries_, entry);
}

HANDLE InternalClipboard::SetData(UINT format, HANDLE data, std::uint64_t size) noexcept {
    if (!isOpen_ && !renderTarget_) return nullptr;
    if (!ValidateOwner()) return nullptr;
    if (!AcceptableData(format, data)) return nullptr;
    if (const Entry existing = Find(format)) {
        // Filling in place keeps the entry's position. A replacement outside rendering goes to the
        // end: formats 2, 8 with 2 set again enumerate as 8, 2.
        if (!existing->data && renderTarget_) {
            existing->data = data;
            existing->size = size;
            return data;
        }
        Remove(existing);
    }
    try {
        entries_.push_back(std::make_shared<clipboard::ClipItem>(format, data, size));
    } catch (...) {
        return nullptr;
    }
    return data;
}

bool InternalClipboard::Request(UINT message, WPARAM format) noexcept {
    // The owner's handler may call Empty or SetData before the send returns, so renderTarget_ is
    // reset only if it still names this target.
    const HWND target = owner_;
    renderTarget_ = target;
    try {
        ::SendMessageW(target, message, format, 0);
    } catch (...) {
        if (renderTarget_ == target) renderTarget_ = nullptr;
        return false;
    }
    if (renderTarget_ == target) renderTarget_ = nullptr;
    return true;
}

ClipDataView InternalClipboard::GetData(UINT format) noexcept {
    if (!isOpen_) return {};
    Entry entry = Find(format);
    if (!entry) return {};
    // The view holds the bare handle without a share in the entry: it is good until the entry is
    // replaced or the clipboard emptied.
    if (entry->data) return {entry->data, entry->size};
    if (!ValidateOwner()) return {};
    if (!Request(WM_RENDERFORMAT, format)) return {};
    // The handler may have closed the clipboard or changed the list, so both are looked at afresh.
    if (!isOpen_) return {};
    entry = Find(format);
    if (!entry) return {};
    if (entry->data) return {entry->data, entry->size};
    // The owner delivered nothing: the format is withdrawn, and a later GetData does not ask
    // again.
    Remove(entry);
    return {};
}

// With formats 2 and 8, the calls 0, 2, 8 give 2, 8, 0. The walk relies on SetData keeping one
// entry per format.
UINT InternalClipboard::EnumFormats(UINT previous) const noexcept {
    if (entries_.empty()) return 0;
    if (previous == 0) return entries_.front()->format;
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e->format == previous; });
    if (found == entries_.end() || found + 1 == entries_.end()) return 0;
    return (*(found + 1))->format;
}

bool InternalClipboard::IsFormatAvailable(UINT format) const noexcept { return Find(format) != nullptr; }

void InternalClipboard::Clear() noexcept {
    if (isOpen_) {
        clearPending_ = true;
        return;
    }
    if (Open(nullptr)) {
        Empty();
        Close();
    }
}

void InternalClipboard::OwnerDestroyed(HWND window) noexcept {
    if (window != owner_ || entries_.empty() || !ValidateOwner()) return;
    // Formats are copied first because the render requests below change entries_.
    std::vector<UINT> delayed;
    try {
        for (const Entry& entry : entries_)
            if (!entry->data) delayed.push_back(entry->format);
    } catch (...) {
        return;
    }
    if (delayed.empty()) return;
    if (delayed.size() == entries_.size()) {
        Request(WM_RENDERALLFORMATS, 0);
        if (owner_ == window && ValidateOwner()) DropDelayed();
        return;
    }
    for (UINT format : delayed) {
        const bool asked = Request(WM_RENDERFORMAT, format);
        // Another owner took over during the request; its delayed entries must stay.
        if (owner_ != window) return;
        if (!asked || !ValidateOwner()) break;
    }
    if (owner_ == window) DropDelayed();
}

bool CreateInternalClipboard() noexcept {
    if (!instance) instance = new (std::nothrow) InternalClipboard();
    return instance != nullptr;
}

void DestroyInternalClipboard() noexcept {
    delete instance;
    instance = nullptr;
}

InternalClipboard& TheInternalClipboard() noexcept { return *instance; }

} // namespace wk::qzic
