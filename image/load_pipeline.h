#pragma once
// The steps every way of loading a picture shares: decoding bytes from memory, the by-value
// contents of a block, transfer blocks, the deferred load and loading a file by name.
#include <cstdint>
#include <span>

namespace wk::qzic {

class ImageControl;

using Bytes = std::span<const std::uint8_t>;

// The bytes become the control's picture (nothing happens for an empty span). Throws
// 0x03030008 when no format can be found.
void DecodeFromMemory(ImageControl& control, Bytes data);

// Checks and measures a raster picture. Host bytes are copied into the encoded bytes first, so
// that the TIFF decoder, which may patch what it reads, only ever works on the control's copy.
void DecodeRaster(ImageControl& control, Bytes data);
void DecodeEncodedBytes(ImageControl& control);

// The by-value contents of a block; an empty span takes the control's file buffer. Errors are
// not passed on: bytes that decode as nothing leave the control empty.
void ProcessBlockData(ImageControl& control, Bytes data);

void LoadTransferBlock(ImageControl& control, Bytes block);

inline constexpr std::uint32_t NothingLoaded = 0x03030C00;

// Loads what a block named (file name or pending metafile bytes). Returns 0 or NothingLoaded.
std::uint32_t DeferredLoad(ImageControl& control);

// Reads and decodes the named file; false when nothing was loaded.
bool LoadFileByName(ImageControl& control);

// The placeholder WMF of the control's logical size at its DPI, or converted to `resolution`
// when that is given. Throws 0x03030505 when it cannot be made.
void BlankPicture(ImageControl& control, std::int32_t resolution = 0);

} // namespace wk::qzic
