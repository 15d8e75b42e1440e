#pragma once
// The writable fields of a picture record, for image/ alone: the other folders read the record
// through its accessors and change it through image/'s named operations. scripts/check-layers
// fails any file outside image/ that includes this header.
#include "image/image_content.h"

namespace wk::qzic {

struct ImageFieldAccess {
    static ImageFields& Of(ImageContent& image) noexcept { return image.fields_; }
    static const ImageFields& Of(const ImageContent& image) noexcept { return image.fields_; }
};

inline ImageFields& Fields(ImageContent& image) noexcept { return ImageFieldAccess::Of(image); }
inline const ImageFields& Fields(const ImageContent& image) noexcept { return ImageFieldAccess::Of(image); }

} // namespace wk::qzic
