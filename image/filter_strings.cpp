/*
 * Builds the filter lists for open and save dialogs, as pairs of label and pattern text, and
 * exports them through two C functions. A codec list is built first, FilterText turns its visible
 * entries into text, and ToBlock copies that into a global block. When the list comes back empty
 * or the block cannot be allocated, a fixed list is copied instead.
 */
#include "image/filter_strings.h"

#include "win/faults/fault_translator.h"
#include "win/resources/global_buffer.h"
#include "image/codec_lists.h"
#include "image/format_key.h"
#include "win/resources/allocation_seam.h"

#include <cstring>

namespace wk::qzic {

namespace {

// Used when the imaging component cannot list its codecs: 576 bytes each.
constexpr wchar_t importFallback[] =
    L"Windows Bitmap (*.bmp)\0*.bmp\0"
    L"Tagged Image Format (*.tif;*.tiff)\0*.tif;*.tiff\0"
    L"Windows Metafile (*.wmf)\0*.wmf\0"
    L"Portable Network Graphics (*.png)\0*.png\0"
    L"JPEG File Interchange Format (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0"
    L"Graphics Interchange Format (*.gif)\0*.gif\0"
    L"Windows Enhanced Metafile (*.emf)\0*.emf\0";
// The entries follow the export numbers (BMP, WMF, PNG, JPEG, EMF, TIFF, GIF), not the format
// numbers that order the import list.
constexpr wchar_t exportFallback[] =
    L"Windows Bitmap (*.bmp)\0*.bmp\0"
    L"Windows Metafile (*.wmf)\0*.wmf\0"
    L"Portable Network Graphics (*.png)\0*.png\0"
    L"JPEG File Interchange Format (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0"
    L"Windows Enhanced Metafile (*.emf)\0*.emf\0"
    L"Tagged Image Format (*.tif;*.tiff)\0*.tif;*.tiff\0"
    L"Graphics Interchange Format (*.gif)\0*.gif\0";
static_assert(sizeof importFallback == 576 && sizeof exportFallback == 576);

// Takes at most `count` extensions: .jpg and .jpeg give "*.jpg;*.jpeg" for 2 and "*.jpg" for 1. No
// extensions give empty text, which FilterText tests for.
std::wstring Patterns(const std::vector<std::wstring>& extensions, std::size_t count) {
    std::wstring text;
    for (std::size_t i = 0; i < count && i < extensions.size(); ++i) {
        if (i) text += L';';
        text += L'*' + extensions[i];
    }
    return text;
}

// A built-in entry shows all its extensions even for export, where the pattern holds only the
// first. An installed codec shows one extension at most, and none on import when it has several.
std::wstring Bracket(const CodecInfo& entry, FilterMode mode) {
    const auto& ext = entry.extensions;
    if (entry.builtIn) return L" (" + Patterns(ext, ext.size()) + L")";
    if (mode == FilterMode::Export) return ext.empty() ? L"" : L" (" + Patterns(ext, 1) + L")";
    return ext.size() == 1 ? L" (" + Patterns(ext, 1) + L")" : L"";
}

// `characters` must count the embedded and final NULs, since the copy does not stop at them. A
// GMEM_FIXED handle is the memory's address, so it needs no locking.
HGLOBAL ToBlock(const wchar_t* text, std::size_t characters) {
    HGLOBAL block = seam::GlobalAlloc(GMEM_FIXED, characters * sizeof(wchar_t));
    if (block) std::memcpy(block, text, characters * sizeof(wchar_t));
    return block;
}

// The literal's own terminating NUL is the list's final NUL.
template <std::size_t N>
HGLOBAL Fallback(const wchar_t (&list)[N]) { return ToBlock(list, N); }

} // namespace

std::wstring FilterText(const CodecList& list, FilterMode mode) {
    std::wstring text;
    for (const CodecInfo& entry : list) {
        if (!entry.Visible()) continue;
        const std::wstring pattern =
            Patterns(entry.extensions, mode == FilterMode::Export ? 1 : entry.extensions.size());
        // An empty pattern would read as the end of the whole list and hide every entry after it.
        if (pattern.empty()) continue;
        text += entry.name + Bracket(entry, mode);
        // Appended as a single character; a string literal would end at its NUL and add nothing.
        text += L'\0';
        text += pattern;
        text += L'\0';
    }
    // Together with the NUL after the last pattern, this forms the double NUL that ends the list.
    text += L'\0';
    return text;
}

HGLOBAL ImportFilters() {
    CodecList list;
    if (BuildDecoderList(list, false) != 0) {
        const std::wstring text = FilterText(list, FilterMode::Import);
        if (HGLOBAL block = ToBlock(text.c_str(), text.size())) return block;
    }
    return Fallback(importFallback);
}

HGLOBAL ExportFilters(std::uint32_t imageFormat) {
    CodecList list;
    // Only a picture that is itself EMF or SVG asks the encoder list for SVG.
    const bool withSvg = imageFormat == FormatEmf || imageFormat == FormatSvg;
    if (BuildEncoderList(list, false, withSvg) != 0) {
        const std::wstring text = FilterText(list, FilterMode::Export);
        if (HGLOBAL block = ToBlock(text.c_str(), text.size())) return block;
    }
    return Fallback(exportFallback);
}

} // namespace wk::qzic

extern "C" HGLOBAL WINAPI GetFilterStringsW(void) {
    wk::qzic::FaultScope faults;
    try {
        return wk::qzic::ImportFilters();
    } catch (...) {
        // No C++ exception may cross the C interface, so a failure such as lack of memory is
        // reported as null.
        return nullptr;
    }
}

extern "C" HGLOBAL WINAPI GetImageExportFiltersW(void) {
    wk::qzic::FaultScope faults;
    try {
        return wk::qzic::ExportFilters(wk::qzic::FormatBmp);
    } catch (...) {
        return nullptr;
    }
}
