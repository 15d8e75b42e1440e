#pragma once
// The steps every way of loading a picture shares: decoding bytes from memory, the by-value
// contents of a block, transfer blocks, the deferred load and loading a file by name.
#include <cstdint>
#include <span>

namespace wk::qzic {

class ImageContent;
struct PictureWindow;

using Bytes = std::span<const std::uint8_t>;

// The loads below measure a raster picture for the window it is shown in: one shown smaller than
// it is is decoded straight into its view, by the own TIFF decoder (image/pages.h) or from the
// imaging component's frame (ReadFrameProperties).

// The bytes become the picture (nothing happens for an empty span). Throws
// codes::UnknownFormat when no format can be found.
void DecodeFromMemory(ImageContent& image, const PictureWindow& window, Bytes data);

// Checks and measures a raster picture. Host bytes are copied into the encoded bytes first, so
// that the TIFF decoder, which may patch what it reads, only ever works on the picture's copy.
void DecodeRaster(ImageContent& image, const PictureWindow& window, Bytes data);
void DecodeEncodedBytes(ImageContent& image, const PictureWindow& window);

// The by-value contents of a block; an empty span takes the picture's file buffer. Errors are
// not passed on: bytes that decode as nothing leave the picture empty.
void ProcessBlockData(ImageContent& image, const PictureWindow& window, Bytes data);

void LoadTransferBlock(ImageContent& image, const PictureWindow& window, Bytes block);


// Loads what a block named (file name or pending metafile bytes). Returns 0 or codes::NothingLoaded.
std::uint32_t DeferredLoad(ImageContent& image, const PictureWindow& window);

// Reads and decodes the named file; false when nothing was loaded.
bool LoadFileByName(ImageContent& image, const PictureWindow& window);

// The placeholder WMF of the window's logical size at its resolution, or converted to
// `resolution` when that is given. Throws codes::BlankPictureFailed when it cannot be made.
void BlankPicture(ImageContent& image, const PictureWindow& window, std::int32_t resolution = 0);

} // namespace wk::qzic
