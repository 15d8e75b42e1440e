#pragma once
// The state of one save request (message 1627) while it runs, shared by its steps: the entry and
// destinations (save_request.cpp), the format and form choice (save_prepare.cpp), the encoding
// (save_encoding.cpp) and the device-context destination (save_device.cpp).
#include "formats/raster/crop.h"
#include "include/qz34_ic.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace wk::qzic {

class ImageControl;

enum class SaveDestination { CopyOut, FileHandle, DeviceContext, Prepare };

// What a save writes, decided once from the request and the picture (save_prepare.cpp) and
// followed by the encoding (save_encoding.cpp).
struct SaveTarget {
    enum class Kind {
        OwnBytes,  // the encoded or source bytes as they are: the masks name no format
        OwnSvg,    // the picture as SVG: its own document, or SVG text made from its EMF
        OwnFormat, // the picture's own format; a raster picture is encoded again only when resized
        Wmf,       // a placeable WMF
        Emf,
        Raster, // the save codec, an imaging-component encoder, with the request's quality and crop
    };
    Kind kind = Kind::OwnFormat;
    std::uint32_t exportNumber = 0; // IC_FORMAT_* or a later encoder position; 0 for the Own kinds

    bool KeepsOwnEncoding() const noexcept {
        return kind == Kind::OwnBytes || kind == Kind::OwnSvg || kind == Kind::OwnFormat;
    }
    bool IsMetafile() const noexcept { return kind == Kind::Wmf || kind == Kind::Emf; }
};

struct SaveWork {
    ICSaveRequest request{}; // the host's record as far as its size goes; length and flags are written back
    SaveDestination destination = SaveDestination::Prepare;
    SaveTarget output;       // what is written
    std::uint32_t quality = 100;
    std::int32_t cropMode = 0; // 0 none, 1 cropped, 2 nothing visible
    RECT target{};
    CropState crop;            // target and visible sizes and the margins, in target units
    std::wstring directory;    // of the reference file
    std::wstring name;
    bool hasReferenceFile = false;
    std::int32_t resolution = 0; // the output resolution r

    bool keepEncoding = false;
    bool writeReferenceFile = false;
    bool replaceExtension = false;
    bool cropRaster = false;
    bool enhancedTarget = false;
    bool jpegRequested = false;

    bool Flag(std::uint32_t bit) const noexcept { return (request.flags & bit) != 0; }
};

// Steps of *prepare and copy-out*: flags, format and save codec, crop bit, resolution; then the
// embed or reference operation.
void PrepareOrCopyOut(ImageControl& control, SaveWork& work);

// The picture encoded in the save codec into the transfer record's bytes, or with
// work.writeReferenceFile into the reference file, whose path the record then keeps.
void EncodeForSave(ImageControl& control, SaveWork& work);

// Records the picture into the request's metafile device context.
void SaveToDevice(ImageControl& control, SaveWork& work);

} // namespace wk::qzic
