#pragma once
// Metafile handles from bytes, and copies of handles.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "win/resources/owners.h"
#include "base/byte_readers.h"

namespace wk::qzic {

// SetMetaFileBitsEx / SetEnhMetaFileBits; null for empty bytes or bits GDI refuses.
UniqueMetafile WmfFromBits(ByteSpan bits) noexcept;
UniqueEnhMetafile EmfFromBits(ByteSpan bits) noexcept;

// WmfFromBits, and when GDI refuses the bits, once more from a copy with the end record
// repaired.
UniqueMetafile WmfFromBitsWithRepair(ByteSpan bits);

// The WMF's bits; empty when GDI cannot hand them out.
std::vector<std::uint8_t> WmfBitsOf(HMETAFILE wmf);

// An in-memory copy; a WMF that CopyMetaFileW refuses is copied through its bits.
UniqueMetafile CopyWmf(HMETAFILE wmf) noexcept;
UniqueEnhMetafile CopyEmf(HENHMETAFILE emf) noexcept;

} // namespace wk::qzic
