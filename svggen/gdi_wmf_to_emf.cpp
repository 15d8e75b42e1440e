/*
 * Checks the placeable header, turns its box into a physical size, lets GDI build an EMF in memory
 * and copies that out; each failure yields an empty vector.
 */
#include "svggen/gdi_wmf_to_emf.h"

#include <windows.h>

#include <climits>

#include "formats/metafile/wmf_header.h"
#include "win/resources/dc_scopes.h"
#include "win/resources/owners.h"

namespace wk::qzic::svggen {

std::vector<std::uint8_t> PlaceableWmfToEmf(ByteSpan placeableWmf) noexcept {
    try {
        if (!IsPlaceableWmf(placeableWmf) || placeableWmf.size() <= PlaceableHeaderSize + WmfHeaderSize) return {};
        const PlaceableHeader header = ReadPlaceableHeader(placeableWmf);
        // A zero here would make MulDiv fail; with 1440, a box 2880 units wide gives 2880 * 2540 /
        // 1440 = 5080, or 50.8 mm.
        const int inch = header.unitsPerInch ? header.unitsPerInch : 1440;
        const METAFILEPICT picture{MM_ANISOTROPIC, ::MulDiv(header.box.right - header.box.left, 2540, inch),
                                   ::MulDiv(header.box.bottom - header.box.top, 2540, inch), nullptr};
        // Also catches MulDiv's -1 for overflow, besides empty or reversed boxes.
        if (picture.xExt <= 0 || picture.yExt <= 0) return {};
        const ByteSpan bits = placeableWmf.subspan(PlaceableHeaderSize);
        if (bits.size() > UINT_MAX) return {};
        WindowDC screen;
        UniqueEnhMetafile emf(::SetWinMetaFileBits(static_cast<UINT>(bits.size()), bits.data(), screen.Acquire(nullptr, 0), &picture));
        if (!emf) return {};
        // With no buffer the call only reports the size needed.
        const UINT size = ::GetEnhMetaFileBits(emf.get(), 0, nullptr);
        std::vector<std::uint8_t> bytes(size);
        if (size == 0 || ::GetEnhMetaFileBits(emf.get(), size, bytes.data()) != size) return {};
        return bytes;
    } catch (...) {
        return {}; // out of memory: the image stays unconverted
    }
}

} // namespace wk::qzic::svggen
