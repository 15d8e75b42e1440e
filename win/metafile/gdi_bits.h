#pragma once
// The bytes of metafile handles, for saving and for the clipboard. Every form returns the number
// of bytes copied. A size query that answers 0 throws the size code (codes::EmfBitsSize,
// codes::WmfBitsSize); a copy that answers 0 or more than the size, or a caller's buffer too
// small for the bits, throws the copy code (codes::EmfBitsCopy, codes::WmfBitsCopy).
#include <windows.h>

#include <cstdint>

#include "win/resources/global_buffer.h"
#include "base/byte_readers.h"
#include "formats/metafile/metafile_types.h"

namespace wk::qzic {

std::uint64_t EmfBitsSize(HENHMETAFILE emf);
std::uint64_t EmfBitsInto(HENHMETAFILE emf, MutableByteSpan buffer);
std::uint64_t EmfBitsInto(HENHMETAFILE emf, ByteBlock& block);
std::uint64_t EmfBitsInto(HENHMETAFILE emf, GlobalBuffer& buffer); // allocated movable

std::uint64_t WmfBitsSize(HMETAFILE wmf);
std::uint64_t WmfBitsInto(HMETAFILE wmf, MutableByteSpan buffer);
std::uint64_t WmfBitsInto(HMETAFILE wmf, ByteBlock& block);
std::uint64_t WmfBitsInto(HMETAFILE wmf, GlobalBuffer& buffer); // allocated movable

// A placeable header (box, units per inch, handle 0, reserved 0, computed checksum) followed by
// the WMF's bits: into a new block of 22 + bits bytes, or into a caller's block large enough.
std::uint64_t PlaceableWmfInto(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch, ByteBlock& block);
std::uint64_t PlaceableWmfInto(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch,
                               MutableByteSpan buffer);

// A WMF is always saved with its placeable header; an EMF as its bits.
void SaveWmfFile(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch, const wchar_t* path);
void SaveEmfFile(HENHMETAFILE emf, const wchar_t* path);

} // namespace wk::qzic
