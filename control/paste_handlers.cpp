/*
 * Fills the control's picture from pasted data. PasteFormat checks the format and picks a handler.
 * A bitmap is recorded as a WMF, a DIB gets a BMP file header and is decoded like a file, encoded
 * data is stored and decoded, and metafiles are copied because the clipboard or data object still
 * owns its handles. Checks that can refuse the data mostly come before the picture is changed;
 * failures thrown while it is being decoded go through Unusable.
 */
#include "control/paste_handlers.h"

#include "control/clip_data.h"
#include "control/clipboard_formats.h"
#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "base/byte_readers.h"
#include "image/content_metafile.h"
#include "formats/metafile/metafile_picture_geometry.h"
#include "win/metafile/gdi_conversion.h"
#include "win/metafile/gdi_handles.h"
#include "base/mul_div.h"
#include "image/svg_content.h"
#include "image/format_key.h"
#include "image/load_pipeline.h"

#include <cstring>
#include <limits>
#include <new>

namespace wk::qzic {

namespace {

constexpr std::uint64_t SmallestDib = 17;
constexpr std::uint32_t BmpFileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t BitFieldsCompression = 3;
constexpr std::uint32_t BitFieldMasksSize = 12;
constexpr std::uint64_t MetafilePictSize = sizeof(METAFILEPICT);

// memcpy lets these readers work at any alignment. They check no bounds, so the caller must know
// that the bytes are there.
std::uint16_t U16At(const std::uint8_t* at) noexcept {
    std::uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
std::uint32_t U32At(const std::uint8_t* at) noexcept {
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Where the pixels of a DIB start in its BMP file: file header, DIB header, colour table and,
// for a 40-byte header with bit fields, the three masks. Nullopt-like 0 when the header does
// not fit the block.
std::uint64_t BitsOffset(const std::uint8_t* dib, std::uint64_t size) noexcept {
    // An 8-bit DIB with a 40-byte header and no colour count gives 14 + 40 + 4 × 256 = 1078. The
    // sum is kept in 64 bits because a hostile or damaged colour count, times 4, can pass 32 bits.
    const std::uint32_t header = U32At(dib);
    std::uint64_t offset = std::uint64_t{BmpFileHeaderSize} + header;
    if (header == CoreHeaderSize) {
        const std::uint16_t bits = U16At(dib + 10);
        // The 12-byte header has colour entries of 3 bytes, so 8 bits add 768.
        if (bits <= 8) offset += 3ull << bits;
        return offset;
    }
    // The fields read below lie within the first 40 bytes, so a shorter block stops here.
    if (size < InfoHeaderSize) return offset;
    const std::uint16_t bits = U16At(dib + 14);
    const std::uint32_t used = U32At(dib + 32);
    // An explicit colour count is honoured at any nonzero depth; without one, only depths up to 8
    // bits have a table.
    if (bits != 0 && (used != 0 || bits <= 8)) offset += used != 0 ? 4ull * used : (bits < 32 ? 4ull << bits : 0);
    // Longer headers hold the masks within themselves, so only the 40-byte header adds them: 14 +
    // 40 + 12 = 66 for 16 bits without a colour table.
    if (U32At(dib + 16) == BitFieldsCompression && header == InfoHeaderSize && (bits == 16 || bits == 32))
        offset += BitFieldMasksSize;
    return offset;
}

// What a handler does with a failure while it decodes: the picture is emptied, and the data
// is unusable, unless memory ran out, which is the paste's own failure and is reported as that.
bool Unusable(ImageControl& control) {
    EmptyImage(control);
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

} // namespace

bool PasteBitmap(ImageControl& control, HBITMAP bitmap) {
    // The buffer has room for more than a BITMAP, since GetObject can describe a DIB section with
    // a longer record. That record also begins with a BITMAP, which is all that is used.
    std::uint8_t description[104] = {};
    if (!bitmap || ::GetObjectW(bitmap, sizeof description, description) <= 0) return false;
    BITMAP record;
    std::memcpy(&record, description, sizeof record);
    const int height = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
    UniqueMetafile wmf = RecordBitmapAsWmf(bitmap, SIZE{record.bmWidth, height});
    if (!wmf) return false;
    const std::int32_t upi = WindowResolution(control, LOGPIXELSX);
    // The extents are in hundredths of a millimetre, 2540 to the inch: 96 pixels at 96 units per
    // inch give 2540.
    const MetafileGeometry geometry{{0, 0, record.bmWidth, height},
                                    upi,
                                    {MappingAnisotropic, raster::MulDiv(2540, record.bmWidth, upi),
                                     raster::MulDiv(2540, height, upi)}};
    AdoptRecordedWmf(control.image, std::move(wmf), geometry);
    SetImageFormat(control.image, FormatKey::BuiltIn(FormatWmf));
    return true;
}

bool PasteDib(ImageControl& control, HANDLE block, std::uint64_t size) {
    const LockedBlock dib(block, size);
    // The minimum size also covers BitsOffset's unguarded reads from a 12-byte header.
    if (dib.size() < SmallestDib) return false;
    const std::uint32_t header = U32At(dib.data());
    if (header >= dib.size()) return false;
    const std::uint64_t fileSize = dib.size() + BmpFileHeaderSize;
    // The BMP header stores the file size in 32 bits, so a larger file cannot be described.
    if (fileSize > std::numeric_limits<std::uint32_t>::max()) return false;
    const std::uint64_t offset = BitsOffset(dib.data(), dib.size());
    // From here on the picture is being replaced, so whatever is thrown must leave it empty.
    try {
        std::uint8_t* file = NewEncodedBytes(control.image, fileSize);
        file[0] = 'B';
        file[1] = 'M';
        le::Store32(file + 2, static_cast<std::uint32_t>(fileSize));
        // An offset too large for the field is capped instead of wrapped; a wrapped value could
        // point back into the file.
        le::Store32(file + 10, static_cast<std::uint32_t>(offset > 0xFFFFFFFFull ? 0xFFFFFFFFull : offset));
        std::memcpy(file + BmpFileHeaderSize, dib.data(), static_cast<std::size_t>(dib.size()));
        SetImageFormat(control.image, FormatKey::BuiltIn(FormatBmp));
        DecodeEncodedBytes(control.image, PictureWindowOf(control));
    } catch (...) {
        return Unusable(control);
    }
    return true;
}

bool PasteEncoded(ImageControl& control, HANDLE block, std::uint64_t size, UINT clipboardFormat) {
    const std::uint32_t format = EncodedFormatOf(clipboardFormat);
    if (format == NoFormat) return false;
    const LockedBlock bytes(block, size);
    if (bytes.size() == 0) return false;
    try {
        if (format == FormatSvg) {
            if (!SetSvg(control.image, bytes.data(), static_cast<std::size_t>(bytes.size()))) {
                // SetSvg reports this refusal by its result, not by throwing, so the picture is
                // emptied here and not by Unusable.
                EmptyImage(control);
                return false;
            }
            SetImageFormat(control.image, FormatKey::BuiltIn(FormatSvg));
            return true;
        }
        StoreEncodedBytes(control.image, bytes.data(), bytes.size());
        SetImageFormat(control.image, FormatKey::BuiltIn(format));
        DecodeEncodedBytes(control.image, PictureWindowOf(control));
    } catch (...) {
        return Unusable(control);
    }
    return true;
}

bool PasteEnhMetafile(ImageControl& control, HENHMETAFILE emf) {
    if (!emf || !EmfSizeFromHandle(control.image, emf)) return false;
    const bool made = AdoptPastedEmf(control.image, CopyEmf(emf));
    // The format is taken from the vector part's own key, so the two agree.
    SetImageFormat(control.image, control.image.vector().vectorKey);
    return made;
}

bool PasteMetafilePict(ImageControl& control, HANDLE block, std::uint64_t size) {
    // The record is copied out so that the block is unlocked before the metafile is copied and
    // adopted.
    METAFILEPICT source{};
    {
        const LockedBlock locked(block, size);
        if (locked.size() < MetafilePictSize) return false;
        std::memcpy(&source, locked.data(), sizeof source);
    }
    if (!source.hMF) return false;
    const MetafilePicture picture{source.mm, source.xExt, source.yExt};
    const MetafileGeometry geometry = GeometryOfMetafilePicture(picture, WindowResolution(control, LOGPIXELSX));
    const bool made = AdoptMetafilePict(control.image, CopyWmf(source.hMF), geometry);
    SetImageFormat(control.image, control.image.vector().vectorKey);
    // The save path reads this analysis to find a WMF that holds a single bitmap.
    if (made) AnalyseWmf(control.image);
    return made;
}

bool PasteFormat(ImageControl& control, UINT format, HANDLE data, std::uint64_t size) {
    // Keeps standard formats that are not marked as pasted from reaching the default branch, which
    // is meant for encoded data.
    if (!IsPastableFormat(format)) return false;
    switch (format) {
    case CF_BITMAP: return PasteBitmap(control, static_cast<HBITMAP>(data));
    case CF_DIB:
    case CF_DIBV5: return PasteDib(control, data, size);
    case CF_ENHMETAFILE: return PasteEnhMetafile(control, static_cast<HENHMETAFILE>(data));
    case CF_METAFILEPICT: return PasteMetafilePict(control, data, size);
    default: return PasteEncoded(control, data, size, format);
    }
}

bool IsPastableFormat(UINT format) noexcept {
    const StandardFormat* standard = FindStandardFormat(format);
    // For a standard format the table's answer is final; the encoded formats are asked only when
    // the table has no entry.
    return standard ? standard->pasted : EncodedFormatOf(format) != NoFormat;
}

} // namespace wk::qzic
