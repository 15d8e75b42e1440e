#include "control/clip_data.h"

#include "control/clipboard_formats.h"

namespace wk::qzic {

void ReleaseClipData(UINT format, HANDLE data) noexcept {
    if (!data) return;
    const StandardFormat* standard = FindStandardFormat(format);
    if (!standard) {
        if (format >= FirstRegisteredFormat && format <= LastRegisteredFormat) ::GlobalFree(static_cast<HGLOBAL>(data));
        return;
    }
    switch (standard->medium) {
    case ClipMedium::Bitmap: ::DeleteObject(static_cast<HGDIOBJ>(data)); return;
    case ClipMedium::MetafilePict: {
        const HGLOBAL block = static_cast<HGLOBAL>(data);
        if (::GlobalSize(block) >= sizeof(METAFILEPICT)) {
            if (auto* picture = static_cast<METAFILEPICT*>(::GlobalLock(block))) {
                if (picture->hMF) ::DeleteMetaFile(picture->hMF);
                ::GlobalUnlock(block);
            }
        }
        ::GlobalFree(block);
        return;
    }
    case ClipMedium::EnhMetafile: ::DeleteEnhMetaFile(static_cast<HENHMETAFILE>(data)); return;
    case ClipMedium::GlobalBlock: ::GlobalFree(static_cast<HGLOBAL>(data)); return;
    }
}

LockedBlock::LockedBlock(HANDLE block, std::uint64_t size) noexcept : block_(static_cast<HGLOBAL>(block)) {
    if (!block_) return;
    const std::uint64_t available = ::GlobalSize(block_);
    if (available == 0) return;
    data_ = static_cast<const std::uint8_t*>(::GlobalLock(block_));
    // A claimed 500 bytes for a 400-byte block reads as 400; a claimed 300 stays 300.
    if (data_) size_ = (size != 0 && size <= available) ? size : available;
}

LockedBlock::~LockedBlock() {
    if (data_) ::GlobalUnlock(block_);
}

} // namespace wk::qzic
