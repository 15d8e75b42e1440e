#pragma once
// Zero-filled heap blocks for the engines' large buffers: calloc, since fresh pages come zeroed
// from the system and a large buffer then costs no clearing pass. A program that tests its
// shortages (the Windows library's allocation seam) can have every C++ allocation refused by
// replacing operator new, but not calloc; so it installs a refusal check here, which every block
// asks first. Without one nothing is refused.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace wk {

// True when the allocation about to be made is to be refused, as on a real shortage.
using AllocationRefusal = bool (*)() noexcept;

// Installs `check` (null: none) and returns the one it replaces.
AllocationRefusal SetZeroedAllocationRefusal(AllocationRefusal check) noexcept;

struct FreeZeroed {
    void operator()(void* p) const noexcept;
};
using ZeroedBytes = std::unique_ptr<std::uint8_t[], FreeZeroed>;

// `bytes` zero bytes, never a null block for 0 (one byte then); null when refused or when the
// heap has no room.
ZeroedBytes AllocateZeroed(std::size_t bytes) noexcept;

} // namespace wk
