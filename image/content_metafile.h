#pragma once
// The metafile operations on a picture record: setters, loading, realising pending
// metafile bytes, the analysis, and the conversions that read or replace the picture.
#include <windows.h>

#include <cstdint>

#include "win/resources/owners.h"
#include "base/byte_readers.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

class ImageContent;
struct PictureWindow;

// Setters: each deletes the other kind's handle and replaces its own, vector key 3 (WMF) or
// 7 (EMF) on success, no format on failure. No bits: nothing happens, false.
bool SetWmfFromBits(ImageContent& image, ByteSpan bits);
bool SetEmfFromBits(ImageContent& image, ByteSpan bits);
// SetWmfFromBits, and when GDI refuses the bits, once more with the end record repaired.
bool CreateWmfWithRepair(ImageContent& image, ByteSpan bits);

// A placeable or plain WMF: handle, bounds, units per inch, metafile picture (placeable only)
// and analysis. The block may be written: a stored checksum of 0 and an empty box are
// replaced. Throws codes::PlaceableWmfUnusable or codes::PlainWmfUnusable when no handle can be made;
// other bytes do nothing.
void LoadWmfBytes(ImageContent& image, MutableByteSpan bytes);

// Size analysis, handle and source bytes (key 7). On failure the vector part is reset and the
// vector key, bounds and units per inch are zeroed.
bool LoadEmfBytes(ImageContent& image, ByteSpan bytes);

// Bounds, units per inch, metafile picture and HasEmfPlus from an EMF header block.
bool EmfSizeAnalysis(ImageContent& image, ByteSpan header);
// The same on a handle's bits, or on its 108-byte header when the bits cannot be read.
bool EmfSizeFromHandle(ImageContent& image, HENHMETAFILE emf);

// Turn the pending data into a handle the first time the picture is needed.
bool RealisePendingWmf(ImageContent& image, const PictureWindow& window);
bool RealisePendingEmf(ImageContent& image);

// Fills the analysis block; may replace the WMF handle (and drop the source bytes) by the
// picture recorded again with a frame in front. May throw a ResourceFailure (codes::GraphicsObject).
void AnalyseWmf(ImageContent& image);

// The picture's single bitmap into `destination` with one StretchDIBits; false when the
// analysis found none.
bool DrawSingleBitmap(const ImageContent& image, HDC dc, const RECT& destination) noexcept;

// The WMF as an EMF, with the picture's analysis and metafile picture; null on failure.
UniqueEnhMetafile WmfToEmf(const ImageContent& image, HMETAFILE wmf, HWND window) noexcept;

inline constexpr std::uint32_t MetafileKindWmf = 3;
inline constexpr std::uint32_t MetafileKindEmf = 7;

// The decoded bitmap recorded as a WMF (kind 3) or EMF (kind 7) for the clipboard or a save,
// with the metafile picture that describes it. The picture itself is left alone; a decoded
// bitmap built for the recording is deleted again at the end.
struct RecordedMetafile {
    UniqueMetafile wmf;
    UniqueEnhMetafile emf;
    MetafilePicture picture;
};
RecordedMetafile RecordRasterAsMetafile(ImageContent& image, std::uint32_t kind);

// Pasted metafiles become the vector part (the other kind's handle deleted, vector key 3 or 7,
// or no format when no handle was made).
// A WMF recorded from a pasted bitmap, with its geometry.
void AdoptRecordedWmf(ImageContent& image, UniqueMetafile wmf, const MetafileGeometry& geometry);
// The copy of a pasted METAFILEPICT's WMF, with the geometry its header gives; true when made.
bool AdoptMetafilePict(ImageContent& image, UniqueMetafile wmf, const MetafileGeometry& geometry);
// The copy of a pasted EMF, whose geometry EmfSizeFromHandle read; true when made.
bool AdoptPastedEmf(ImageContent& image, UniqueEnhMetafile emf);

} // namespace wk::qzic
