#pragma once
// The fields of one parsed image file directory, each starting at its TIFF 6.0 default.
#include <cstdint>
#include <vector>

namespace wk::qzic::tiff {

inline constexpr std::uint32_t kRowsPerStripAbsent = 0xFFFFFFFF;

enum class PixelModel { GreyOrPalette, Rgb, Cmyk, None };

struct TiffImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t heightEntry = 0; // file offset of the ImageLength entry, 0 = none
    std::uint32_t samplesPerPixel = 1;
    std::int32_t uniformBits = 1; // 0 when the BitsPerSample values differ
    std::vector<std::uint32_t> bitsPerSample; // kept only when the values differ
    std::uint32_t bitsPerPixel = 1;
    std::uint32_t extraBitsPerPixel = 0;
    std::uint32_t compression = 1;
    std::uint32_t photometric = 0;
    std::uint32_t fillOrder = 1;
    std::vector<std::uint32_t> stripOffsets;
    std::uint32_t orientation = 1;
    std::uint32_t rowsPerStrip = kRowsPerStripAbsent;
    std::vector<std::uint32_t> stripByteCounts;
    std::uint32_t xResolution[2] = {300, 1};
    std::uint32_t yResolution[2] = {300, 1};
    std::int32_t grayResponseUnit = 2;
    std::vector<std::uint32_t> grayResponseCurve;
    std::uint32_t t4Options = 0;
    std::uint64_t t4Entry = 0; // file offset of the T4Options entry, 0 = none
    std::uint32_t resolutionUnit = 2;
    std::uint32_t predictor = 1;
    std::vector<std::uint32_t> colorMap;
    std::uint32_t colorMapEntries = 0; // entries per colour = count / 3
    std::uint32_t inkSet = 1;
    std::uint32_t extraSamples = 0;
    std::vector<std::uint32_t> stripRowCounts;

    bool subfile = false;        // reduced resolution or mask: skipped when it fails to parse
    bool discoverHeight = false; // ImageLength 0 on CCITT data: the strips tell the height
    PixelModel model = PixelModel::None;
    std::uint32_t xDpi = 0;
    std::uint32_t yDpi = 0;

    bool IsFax() const { return compression == 2 || compression == 3 || compression == 4; }
    std::uint64_t RowBytes() const { return (std::uint64_t{bitsPerPixel} * width + 7) / 8; }
    // Bit depth of sample i: its own BitsPerSample value, or the uniform depth.
    std::uint32_t SampleBits(std::size_t i) const {
        if (uniformBits != 0) return static_cast<std::uint32_t>(uniformBits);
        return i < bitsPerSample.size() ? bitsPerSample[i] : 0;
    }
};

} // namespace wk::qzic::tiff
