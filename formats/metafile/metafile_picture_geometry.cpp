/*
 * Derives bounds and units per inch from a mapping mode and two extents, starting from the extents
 * as window pixels and letting the mode override what differs.
 */
#include "formats/metafile/metafile_picture_geometry.h"

#include "base/mul_div.h"

namespace wk::qzic {

MetafileGeometry GeometryOfMetafilePicture(const MetafilePicture& picture, std::int32_t windowResolution) noexcept {
    MetafileGeometry g{{0, 0, picture.xExt, picture.yExt}, windowResolution, picture};
    switch (picture.mappingMode) {
    case 1: break;         // MM_TEXT: pixels of the window
    case 2: g.unitsPerInch = 254; break;
    case 3: g.unitsPerInch = 2540; break;
    case 4: g.unitsPerInch = 100; break;
    case 5: g.unitsPerInch = 1000; break;
    case 6: g.unitsPerInch = 1440; break;
    case 7:
    case 8:
        if (picture.xExt > 0 && picture.yExt > 0) {
            g.unitsPerInch = 2540;
        } else {
            const std::int32_t twoInches = 2 * windowResolution;
            const bool bothNegative = picture.xExt < 0 && picture.yExt < 0;
            // Negative extents carry only an aspect ratio: -300 by -200 at 96 DPI gives 288 by
            // 192. If just one is negative, or either is zero, the picture is a two-inch square.
            g.bounds = {0, 0, bothNegative ? raster::MulDiv(twoInches, picture.xExt, picture.yExt) : twoInches,
                        twoInches};
        }
        break;
    default:
        g.picture.mappingMode = MappingAnisotropic;
        break;
    }
    return g;
}

} // namespace wk::qzic
