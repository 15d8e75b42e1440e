#pragma once
// Plain values that the metafile engine reads from and writes into a picture record.
#include <cstdint>

namespace wk::qzic {

struct MetafileRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const MetafileRect&, const MetafileRect&) = default;
};

// Mapping mode and extents in 0.01 mm, as a METAFILEPICT carries them.
struct MetafilePicture {
    std::int32_t mappingMode = 0;
    std::int32_t xExt = 0;
    std::int32_t yExt = 0;
    friend bool operator==(const MetafilePicture&, const MetafilePicture&) = default;
};

inline constexpr std::int32_t MappingAnisotropic = 8; // MM_ANISOTROPIC

// Kind flags of the analysis block.
inline constexpr std::uint32_t WmfCreatesPalette = 0x1;
inline constexpr std::uint32_t SingleBitmapWmf = 0x2;
inline constexpr std::uint32_t BlankWmfTemplateKind = 4;

// What the WMF analysis found; all zero means not analysed. 48 bytes, laid out as stored.
struct MetafileAnalysis {
    std::uint32_t kind = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t extentX = 0;
    std::int32_t extentY = 0;
    std::uint32_t background = 0; // COLORREF of a blank picture
    std::uint64_t paletteRecordOffset = 0;
    std::uint64_t bitmapRecordOffset = 0;
    std::int32_t bitmapWidth = 0;
    std::int32_t bitmapHeight = 0;
    friend bool operator==(const MetafileAnalysis&, const MetafileAnalysis&) = default;
};
static_assert(sizeof(MetafileAnalysis) == 48);

// Where a metafile picture sits and how large it is.
struct MetafileGeometry {
    MetafileRect bounds;
    std::int32_t unitsPerInch = 0;
    MetafilePicture picture;
    friend bool operator==(const MetafileGeometry&, const MetafileGeometry&) = default;
};

} // namespace wk::qzic
