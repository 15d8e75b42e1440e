/*
 * Makes metafile handles from bytes, reads a WMF's bytes back and copies handles. Failures come
 * back as null handles or empty vectors. CopyWmf combines both directions when GDI's own copy
 * fails.
 */
#include "win/metafile/gdi_handles.h"

#include "formats/metafile/wmf_repair.h"

namespace wk::qzic {

UniqueMetafile WmfFromBits(ByteSpan bits) noexcept {
    // GDI takes the size as a 32-bit UINT; a longer span would be cut by the cast.
    if (bits.empty() || bits.size() > 0xFFFFFFFFu) return {};
    return UniqueMetafile(::SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data()));
}

UniqueEnhMetafile EmfFromBits(ByteSpan bits) noexcept {
    if (bits.empty() || bits.size() > 0xFFFFFFFFu) return {};
    return UniqueEnhMetafile(::SetEnhMetaFileBits(static_cast<UINT>(bits.size()), bits.data()));
}

UniqueMetafile WmfFromBitsWithRepair(ByteSpan bits) {
    if (UniqueMetafile wmf = WmfFromBits(bits)) return wmf;
    if (const auto repaired = RepairWmfEndRecord(bits)) return WmfFromBits(*repaired);
    return {};
}

std::vector<std::uint8_t> WmfBitsOf(HMETAFILE wmf) {
    const UINT size = wmf ? ::GetMetaFileBitsEx(wmf, 0, nullptr) : 0;
    std::vector<std::uint8_t> bits(size);
    // A null handle has size 0 here, and a short second read is discarded, so callers get the
    // complete bits or none.
    if (size == 0 || ::GetMetaFileBitsEx(wmf, size, bits.data()) != size) bits.clear();
    return bits;
}

UniqueMetafile CopyWmf(HMETAFILE wmf) noexcept {
    if (!wmf) return {};
    if (UniqueMetafile copy{::CopyMetaFileW(wmf, nullptr)}) return copy;
    try {
        // WmfBitsOf may throw when its vector cannot be allocated, which this noexcept function
        // turns into null.
        return WmfFromBits(WmfBitsOf(wmf));
    } catch (...) {
        return {};
    }
}

UniqueEnhMetafile CopyEmf(HENHMETAFILE emf) noexcept {
    if (!emf) return {};
    return UniqueEnhMetafile(::CopyEnhMetaFileW(emf, nullptr));
}

} // namespace wk::qzic
