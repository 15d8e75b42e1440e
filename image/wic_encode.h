#pragma once
// Writing a bitmap as a raster file through an imaging-component encoder. This is the only place
// where pixels become a file.
#include "win/resources/global_buffer.h"
#include "formats/raster/crop.h"
#include "image/codec_info.h"
#include "image/encoder_options.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace wk::qzic {

// What a save asks of the encoder.
struct EncodeSettings {
    std::uint32_t quality = 100;      // 0 none, 1 to 99 percent, 100 and above best
    const CropState* crop = nullptr;  // when set and cropped, only the visible part is written
};

// Encodes `bitmap` (at `resolution` dpi) with the save codec into `out`. The encoder is asked
// for the conversion target of `pixelFormatIndex`; when it cannot take that, it is given a
// palette made from the bitmap, and then 24bppBGR, before the save fails. On failure `out` is
// empty and the code of the failing step is thrown (codes::EncodeStream to codes::EncodeStreamMemory,
// or the mapped code of E_NOTIMPL, E_ACCESSDENIED, E_OUTOFMEMORY and E_INVALIDARG).
void EncodeRaster(const CodecInfo& saveCodec, ByteBlock& out, HBITMAP bitmap, std::uint32_t resolution,
                  const EncodeSettings& settings, std::int32_t pixelFormatIndex);

// One file of several frames, one per page, with the save codec's encoder (TIFF). Each page is
// written at its own size and resolution, in the encoder's format for its pixel format; the file
// is complete after Finish. The bitmap handed to Add may go once Add returns.
class PageEncoder {
public:
    PageEncoder(const CodecInfo& saveCodec, std::uint32_t quality);
    PageEncoder(const PageEncoder&) = delete;
    PageEncoder& operator=(const PageEncoder&) = delete;
    ~PageEncoder();
    void Add(HBITMAP bitmap, std::uint32_t resolution, std::int32_t pixelFormatIndex);
    void Finish(ByteBlock& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The writer at an encoder-list position: the built-in ones at IC_FORMAT_BMP, _PNG, _JPEG, _TIFF
// and _GIF; every other position is an installed codec's.
RasterWriter RasterWriterAt(std::uint32_t position) noexcept;

// Test hook: how the last encode had to meet its encoder.
enum class EncoderMend { None, Palette, Bgr24 };
EncoderMend LastEncoderMend() noexcept;

} // namespace wk::qzic
