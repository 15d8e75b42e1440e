#include "control/clipboard_paste.h"
#include "base/error_codes.h"

#include "control/clipboard_copy.h"
#include "control/clipboard_formats.h"
#include "control/clipboard_selector.h"
#include "control/error_report.h"
#include "base/exception.h"
#include "win/faults/fault_translator.h"
#include "control/image_control.h"
#include "control/paste_handlers.h"
#include "win/resources/owners.h"
#include "win/resources/readable_span.h"
#include "control/clipboard_block.h"
#include "image/format_key.h"
#include "image/load_pipeline.h"

#include "include/qz34_ic.h"

#include <utility>

namespace wk::qzic {

namespace {

constexpr std::size_t DataObjectMethods = 12; // IUnknown's three and IDataObject's nine

// The data a paste found: a format, its handle and the size the placer gave (0: not known).
struct Found {
    UINT format = 0;
    HANDLE data = nullptr;
    std::uint64_t size = 0;
};

// A host's object is called only when its interface table can be read.
bool IsCallable(IDataObject* object) noexcept {
    // The first pointer-sized field of a COM object is the address of its method table, so that
    // field must be readable before the table's address can be taken from it. The table is then
    // checked for 12 pointers, which is 96 bytes in a 64-bit process.
    if (!IsReadable(object, sizeof(void*))) return false;
    void* const* table = *reinterpret_cast<void* const* const*>(object);
    return IsReadable(table, DataObjectMethods * sizeof(void*));
}

constexpr DWORD MediumTymed(ClipMedium medium) noexcept {
    switch (medium) {
    case ClipMedium::Bitmap: return TYMED_GDI;
    case ClipMedium::MetafilePict: return TYMED_MFPICT;
    case ClipMedium::EnhMetafile: return TYMED_ENHMF;
    case ClipMedium::GlobalBlock: break;
    }
    return TYMED_HGLOBAL;
}

// The medium a format is taken in from a data object, TYMED_NULL when it is not taken: a
// standard format only in its own medium, encoded bytes in a global block.
DWORD ChosenMedium(const FORMATETC& format) noexcept {
    if (!IsPastableFormat(format.cfFormat)) return TYMED_NULL;
    const StandardFormat* standard = FindStandardFormat(format.cfFormat);
    const DWORD medium = standard ? MediumTymed(standard->medium) : DWORD{TYMED_HGLOBAL};
    return (format.tymed & medium) ? medium : DWORD{TYMED_NULL};
}

// The first format of the object's enumeration that a handler takes; false when there is none
// or the object cannot enumerate.
bool ChooseFromObject(IDataObject* object, FORMATETC& chosen) {
    ComPtr<IEnumFORMATETC> formats;
    if (FAILED(object->EnumFormatEtc(DATADIR_GET, formats.put())) || !formats) return false;
    for (;;) {
        FORMATETC format{};
        ULONG fetched = 0;
        if (formats->Next(1, &format, &fetched) != S_OK || fetched == 0) return false;
        // The enumerator allocates the target device and the caller must free it. Clearing the
        // pointer keeps the later GetData call from using freed memory.
        if (format.ptd) {
            ::CoTaskMemFree(format.ptd);
            format.ptd = nullptr;
        }
        if (format.cfFormat == 0) continue;
        const DWORD medium = ChosenMedium(format);
        if (medium == TYMED_NULL) continue;
        chosen = format;
        // Narrowed to a single medium, so that the result of GetData can be compared with it for
        // equality.
        chosen.tymed = medium;
        return true;
    }
}

// The storage medium GetData filled, released once when the paste ends.
class Medium {
public:
    Medium() noexcept = default;
    ~Medium() {
        if (filled) ::ReleaseStgMedium(&medium);
    }
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;
    STGMEDIUM medium{};
    bool filled = false;
};

bool FromObject(IDataObject* object, Medium& medium, Found& found) {
    FORMATETC chosen{};
    if (!ChooseFromObject(object, chosen)) return false;
    if (FAILED(object->GetData(&chosen, &medium.medium))) return false;
    // Set before the checks below, so that a medium they reject is still released.
    medium.filled = true;
    // A medium of another kind than asked for would be read as something it is not.
    if (medium.medium.tymed != chosen.tymed || !medium.medium.hGlobal) return false;
    // The handle members of STGMEDIUM share one union, so hGlobal also yields a bitmap or metafile
    // handle. The size 0 leaves the byte count unknown.
    found = {chosen.cfFormat, medium.medium.hGlobal, 0};
    return true;
}

UINT FirstPastable(const ClipboardSelector& clipboard) noexcept {
    // Enumeration starts at 0, continues from the format last returned and ends when 0 comes back.
    // The placer's order therefore decides which format is pasted.
    for (UINT format = clipboard.EnumFormats(0); format != 0; format = clipboard.EnumFormats(format))
        if (IsPastableFormat(format)) return format;
    return 0;
}

void SetNewPictureBit(ImageControl& control, bool on) noexcept {
    if (on) control.stateFlags |= state::LastPasteNew;
    else control.stateFlags &= ~state::LastPasteNew;
}

// Restores a picture named in an "IC Format" block from its file. Reports nothing.
void FileNamePaste(ImageControl& control, const ClipboardSelector& clipboard, bool sameOwner) noexcept {
    try {
        const UINT format = RegisteredId(RegisteredFormat::ICFormat);
        if (format == 0 || !clipboard.IsFormatAvailable(format)) return;
        const auto info = ReadICFormatBlock(static_cast<HGLOBAL>(clipboard.GetData(format).data));
        if (!info) return;
        if (sameOwner && info->fileName == control.image.fileName()) return;
        const bool newBitBefore = (control.stateFlags & state::LastPasteNew) != 0;
        const FormatKey key = IsBuiltInFormat(info->format) ? FormatKey::BuiltIn(info->format) : FormatKey{};
        const auto name = [&] {
            SetFileName(control.image, info->fileName);
            SetImageFormat(control.image, key);
            control.stateFlags |= state::LastPasteNew;
            control.stateFlags &= ~(state::PastedPixels | state::PastedPercent);
            if (info->scalingMode != 0) {
                control.stateFlags |= info->scalingMode & (state::PastedPixels | state::PastedPercent);
                control.pastedSize = {info->scaleA, info->scaleB};
            }
        };
        EmptyImage(control);
        name();
        bool pasted = false;
        if (!info->fileName.empty()) {
            try {
                pasted = DeferredLoad(control.image, PictureWindowOf(control)) == 0 || !(control.image.flags() & image_state::FileExists);
            } catch (...) {
                // A file that is missing leaves its name as the control's; the failed load emptied it.
                if (!(control.image.flags() & image_state::FileExists)) {
                    EmptyImage(control);
                    name();
                    pasted = true;
                }
            }
        }
        if (!pasted) {
            EmptyImage(control);
            SetNewPictureBit(control, newBitBefore);
        }
    } catch (...) {
    }
}

} // namespace

bool Paste(ImageControl& control, IDataObject* object) {
    KeepOffersOfPicture(control);
    const std::uint32_t styleBefore = control.styleFlags;
    const ClipboardSelector clipboard(UsesInternalClipboard(control));
    ComPtr<IDataObject> held;
    Medium medium;
    bool opened = false;
    bool emptied = false;
    std::uint32_t code = 0;
    try {
        Found found;
        bool usable = false;
        if (object) {
            if (!IsCallable(object)) ThrowError(codes::PasteFailure);
            object->AddRef();
            held.reset(object);
            usable = FromObject(object, medium, found);
        } else {
            opened = clipboard.Open(control.window);
            if (!opened) ThrowError(codes::ClipboardOpenFailure);
            const bool sameOwner = clipboard.GetOwner() == control.window;
            found.format = FirstPastable(clipboard);
            if (found.format == 0) {
                FileNamePaste(control, clipboard, sameOwner);
            } else {
                const ClipDataView view = clipboard.GetData(found.format);
                if (!view.data) ThrowError(codes::NoClipboardData);
                found.data = view.data;
                found.size = view.size;
                usable = true;
            }
        }
        if (usable) {
            EmptyImage(control);
            emptied = true;
            if (!PasteFormat(control, found.format, found.data, found.size)) ThrowError(codes::UnusableData);
            // The picture is new: the keyboard's paste tells the parent so.
            control.stateFlags |= state::LastPasteNew;
        }
    } catch (...) {
        code = CurrentExceptionCode(codes::PasteMemory, codes::PasteFailure);
    }
    if (opened) clipboard.Close();
    control.styleFlags |= styleBefore;
    if (code != 0 && emptied) EmptyImage(control);
    if (code != 0) ReportError(control, code);
    return code == 0;
}

LRESULT OnPaste(ImageControl& control, WPARAM, LPARAM) {
    Paste(control, nullptr);
    return 0;
}

LRESULT OnPasteFrom(ImageControl& control, WPARAM, LPARAM object) {
    // A null object makes this paste from the clipboard, like WM_PASTE, but with the outcome
    // returned.
    return Paste(control, reinterpret_cast<IDataObject*>(object)) ? 1 : 0;
}

} // namespace wk::qzic

namespace {

// Opens the clipboard that `flags` names with no window.
bool OpenForQuery(const wk::qzic::ClipboardSelector& clipboard) noexcept {
    // An internal clipboard that is already open counts as unavailable, so the queries answer
    // FALSE or 0 meanwhile.
    if (clipboard.internal() && wk::qzic::TheInternalClipboard().IsOpen()) return false;
    return clipboard.Open(nullptr);
}

} // namespace

extern "C" BOOL WINAPI ICCanPaste(WORD flags) {
    using namespace wk::qzic;
    try {
        const ClipboardSelector clipboard((flags & style::InternalClipboard) != 0);
        if (!OpenForQuery(clipboard)) return FALSE;
        bool found = false;
        for (const StandardFormat& standard : standardFormats)
            found = found || (standard.counted && clipboard.IsFormatAvailable(standard.format));
        for (std::size_t i = 0; i < RegisteredFormatCount && !found; ++i) {
            const UINT id = RegisteredId(static_cast<RegisteredFormat>(i));
            found = id != 0 && clipboard.IsFormatAvailable(id);
        }
        clipboard.Close();
        return found ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

extern "C" WORD WINAPI ICGetAvailableClipboardFormats(WORD flags, WORD* formats, WORD count) {
    using namespace wk::qzic;
    FaultScope faults;
    try {
        if (!formats || count == 0) return 0;
        const ClipboardSelector clipboard((flags & style::InternalClipboard) != 0);
        // The host's array is written only where it is writable.
        if (WritableSpan(formats) < std::uint64_t{count} * sizeof(WORD)) return 0;
        if (!OpenForQuery(clipboard)) return 0;
        WORD written = 0;
        for (UINT format = clipboard.EnumFormats(0); format != 0 && written < count; format = clipboard.EnumFormats(format)) {
            const StandardFormat* standard = FindStandardFormat(format);
            if (!standard || !standard->reported) continue;
            formats[written++] = static_cast<WORD>(format);
        }
        clipboard.Close();
        return written;
    } catch (...) {
        return 0;
    }
}
