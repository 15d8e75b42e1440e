#include "win/metafile/gdi_bits.h"

#include "base/exception.h"
#include "win/resources/files.h"
#include "base/error_codes.h"
#include "formats/metafile/wmf_header.h"

namespace wk::qzic {

namespace {

// Adapts the enhanced metafile call to the templates; WmfBits does the same for Windows metafiles,
// so both report their own size and copy errors.
struct EmfBits {
    using Handle = HENHMETAFILE;
    static constexpr std::uint32_t SizeCode = codes::EmfBitsSize, CopyCode = codes::EmfBitsCopy;
    static UINT Get(Handle h, UINT size, BYTE* out) noexcept { return ::GetEnhMetaFileBits(h, size, out); }
};
struct WmfBits {
    using Handle = HMETAFILE;
    static constexpr std::uint32_t SizeCode = codes::WmfBitsSize, CopyCode = codes::WmfBitsCopy;
    static UINT Get(Handle h, UINT size, BYTE* out) noexcept { return ::GetMetaFileBitsEx(h, size, out); }
};

template <typename Api>
std::uint64_t SizeOf(typename Api::Handle handle) {
    // With no buffer GDI returns the number of bytes needed, and 0 means failure.
    const UINT size = Api::Get(handle, 0, nullptr);
    if (size == 0) ThrowError(Api::SizeCode);
    return size;
}

// The validating copy: exactly the bits, never more than the buffer holds.
template <typename Api>
std::uint64_t CopyInto(typename Api::Handle handle, std::uint64_t size, MutableByteSpan buffer) {
    // Tested before the call, so a short buffer is refused without being written to.
    if (buffer.size() < size) ThrowError(Api::CopyCode);
    // The cast loses nothing, as the size came from a UINT in SizeOf.
    const UINT copied = Api::Get(handle, static_cast<UINT>(size), buffer.data());
    if (copied == 0 || copied > size) ThrowError(Api::CopyCode);
    return copied;
}

template <typename Api>
std::uint64_t IntoSpan(typename Api::Handle handle, MutableByteSpan buffer) {
    return CopyInto<Api>(handle, SizeOf<Api>(handle), buffer);
}

template <typename Api>
std::uint64_t IntoBlock(typename Api::Handle handle, ByteBlock& block) {
    const std::uint64_t size = SizeOf<Api>(handle);
    block.Assign(size);
    return CopyInto<Api>(handle, size, {block.data(), static_cast<std::size_t>(size)});
}

template <typename Api>
std::uint64_t IntoGlobal(typename Api::Handle handle, GlobalBuffer& buffer) {
    const std::uint64_t size = SizeOf<Api>(handle);
    buffer.Allocate(size, GMEM_MOVEABLE);
    auto* at = static_cast<std::uint8_t*>(buffer.Lock(true));
    // Unlocks the block on leaving the function, also when the copy throws.
    struct Unlock {
        GlobalBuffer& b;
        ~Unlock() { b.Unlock(); }
    } unlock{buffer};
    return CopyInto<Api>(handle, size, {at, static_cast<std::size_t>(size)});
}

} // namespace

std::uint64_t EmfBitsSize(HENHMETAFILE emf) { return SizeOf<EmfBits>(emf); }
std::uint64_t EmfBitsInto(HENHMETAFILE emf, MutableByteSpan buffer) { return IntoSpan<EmfBits>(emf, buffer); }
std::uint64_t EmfBitsInto(HENHMETAFILE emf, ByteBlock& block) { return IntoBlock<EmfBits>(emf, block); }
std::uint64_t EmfBitsInto(HENHMETAFILE emf, GlobalBuffer& buffer) { return IntoGlobal<EmfBits>(emf, buffer); }

std::uint64_t WmfBitsSize(HMETAFILE wmf) { return SizeOf<WmfBits>(wmf); }
std::uint64_t WmfBitsInto(HMETAFILE wmf, MutableByteSpan buffer) { return IntoSpan<WmfBits>(wmf, buffer); }
std::uint64_t WmfBitsInto(HMETAFILE wmf, ByteBlock& block) { return IntoBlock<WmfBits>(wmf, block); }
std::uint64_t WmfBitsInto(HMETAFILE wmf, GlobalBuffer& buffer) { return IntoGlobal<WmfBits>(wmf, buffer); }

std::uint64_t PlaceableWmfInto(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch,
                               MutableByteSpan buffer) {
    // The subspan below needs at least a header's length; the rest of the room is checked by the
    // copy.
    if (buffer.size() < PlaceableHeaderSize) ThrowError(codes::WmfBitsCopy);
    // The bits go behind the space for the header, which is written only once they have arrived.
    // The result counts both.
    const std::uint64_t bits = WmfBitsInto(wmf, buffer.subspan(PlaceableHeaderSize));
    WritePlaceableHeader(buffer.data(), bounds, static_cast<std::uint16_t>(unitsPerInch));
    return PlaceableHeaderSize + bits;
}

std::uint64_t PlaceableWmfInto(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch, ByteBlock& block) {
    // The block gets room for header and bits together, and the span overload then fills it.
    const std::uint64_t size = PlaceableHeaderSize + WmfBitsSize(wmf);
    block.Assign(size);
    return PlaceableWmfInto(wmf, bounds, unitsPerInch, {block.data(), static_cast<std::size_t>(size)});
}

void SaveWmfFile(HMETAFILE wmf, const MetafileRect& bounds, std::int32_t unitsPerInch, const wchar_t* path) {
    ByteBlock bytes;
    // The complete file is built in memory first, so a GDI error is thrown before the target path
    // is touched.
    const std::uint64_t size = PlaceableWmfInto(wmf, bounds, unitsPerInch, bytes);
    WriteFileByName(bytes.data(), size, path);
}

void SaveEmfFile(HENHMETAFILE emf, const wchar_t* path) {
    ByteBlock bytes;
    const std::uint64_t size = EmfBitsInto(emf, bytes);
    WriteFileByName(bytes.data(), size, path);
}

} // namespace wk::qzic
