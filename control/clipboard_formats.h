#pragma once
// The clipboard formats the library registers at attach, and what it does with each standard
// format: one table that every list of formats reads.
#include <windows.h>

#include <cstdint>

namespace wk::qzic {

// Positions in the table of registered formats, in registration order.
enum class RegisteredFormat : std::uint32_t {
    ICFormat = 0, // "IC Format": the ICFormatBlock
    Png = 1,      // "PNG"
    Jfif = 2,     // "JFIF"
    Gif = 3,      // "GIF"
    Svg = 4,      // "image/svg+xml"
    Tiff = 5,     // "TIFF": registered and recognised, never pasted
};
inline constexpr std::size_t RegisteredFormatCount = 6;

// How a handle of a standard format is held and freed, and the data-object medium it comes in.
enum class ClipMedium : std::uint8_t {
    GlobalBlock,  // TYMED_HGLOBAL, freed with GlobalFree
    Bitmap,       // TYMED_GDI, freed with DeleteObject
    MetafilePict, // TYMED_MFPICT: a block holding a METAFILEPICT, whose metafile is deleted first
    EnhMetafile,  // TYMED_ENHMF, freed with DeleteEnhMetaFile
};

struct StandardFormat {
    UINT format;
    ClipMedium medium;
    bool offered;  // the copy may place it (the internal clipboard holds every format of the table)
    bool pasted;   // a paste handler takes it
    bool counted;  // ICCanPaste counts it
    bool reported; // ICGetAvailableClipboardFormats lists it
};

// Every standard format the library knows, in the order ICCanPaste asks for them. CF_DIBV5 is
// read, never written: the system clipboard makes it from CF_DIB, and a CF_DIBV5 of a host's is
// listed as the CF_DIB the system clipboard offers beside it.
inline constexpr StandardFormat standardFormats[] = {
    {CF_BITMAP, ClipMedium::Bitmap, true, true, true, true},
    {CF_METAFILEPICT, ClipMedium::MetafilePict, true, true, true, true},
    {CF_TIFF, ClipMedium::GlobalBlock, true, true, true, true},
    {CF_DIB, ClipMedium::GlobalBlock, true, true, true, true},
    {CF_ENHMETAFILE, ClipMedium::EnhMetafile, true, true, true, true},
    {CF_DIBV5, ClipMedium::GlobalBlock, false, true, true, false},
};

// The row of `format`, null for a format that is not standard or not known here.
constexpr const StandardFormat* FindStandardFormat(UINT format) noexcept {
    for (const StandardFormat& row : standardFormats)
        if (row.format == format) return &row;
    return nullptr;
}

// Registers the six names; a name the system refuses keeps identifier 0, so that format is
// then neither offered nor recognised.
void RegisterClipboardFormats() noexcept;

// The identifier, 0 when the registration failed.
UINT RegisteredId(RegisteredFormat format) noexcept;

// Whether `format` is one of the registered identifiers (0 never is).
bool IsRegisteredFormat(UINT format) noexcept;

// The built-in format number (2 TIFF, 4 PNG, 5 JPEG, 6 GIF, 8 SVG) that a clipboard format of
// encoded bytes carries; 0 for every other format. "TIFF" maps to 0: only CF_TIFF is taken.
std::uint32_t EncodedFormatOf(UINT clipboardFormat) noexcept;

// The clipboard format of a picture's native bytes for built-in format `format`, 0 for none.
UINT NativeClipboardFormat(std::uint32_t format) noexcept;

} // namespace wk::qzic
