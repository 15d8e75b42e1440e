/*
 * Implements two owners of global memory and a checked copy between blocks. ByteBlock uses fixed
 * memory, whose handle is its address, so it needs no locking. GlobalBuffer may hold movable
 * memory: its contents are reached through Lock, and its flags decide whether Release frees the
 * block or merely forgets it.
 */
#include "win/resources/global_buffer.h"

#include "win/resources/readable_span.h"
#include "win/resources/allocation_seam.h"

#include <cstring>
#include <new>
#include <utility>

namespace wk::qzic {

ByteBlock::ByteBlock(ByteBlock&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
    if (this != &other) {
        Clear();
        block_ = std::exchange(other.block_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ByteBlock::~ByteBlock() { Clear(); }

std::uint8_t* ByteBlock::Assign(std::uint64_t size, const void* source) {
    if (size == 0) {
        Clear();
        return nullptr;
    }
    HGLOBAL fresh = AllocateZeroed(size);
    if (!fresh) throw std::bad_alloc();
    // The old block goes only after the new one exists, which is what keeps it intact when
    // allocation fails.
    Clear();
    block_ = fresh;
    size_ = size;
    if (source) std::memcpy(block_, source, static_cast<std::size_t>(size));
    return data();
}

void ByteBlock::Assign(const ByteBlock& other) {
    // Without this test a self-assignment would free the block and then copy from it.
    if (this != &other) Assign(other.size_, other.block_);
}

void ByteBlock::Clear() noexcept {
    if (block_) ::GlobalFree(block_);
    block_ = nullptr;
    size_ = 0;
}

void GlobalBuffer::Allocate(std::uint64_t bytes, UINT allocationFlags) {
    Release();
    if (bytes == 0) return;
    handle_ = seam::GlobalAlloc(allocationFlags, static_cast<SIZE_T>(bytes));
    if (!handle_) throw std::bad_alloc();
    if (!(allocationFlags & GMEM_MOVEABLE)) flags_ |= Fixed;
    size_ = bytes;
}

void* GlobalBuffer::Lock(bool throwOnFailure) {
    // The system lock is taken once and its pointer kept, so repeated calls need a single Unlock.
    // An empty buffer returns null and does not throw.
    if (handle_ && !locked_) {
        locked_ = ::GlobalLock(handle_);
        if (!locked_ && throwOnFailure) throw std::bad_alloc();
    }
    return locked_;
}

void GlobalBuffer::Unlock() noexcept {
    if (locked_) ::GlobalUnlock(handle_);
    locked_ = nullptr;
}

void GlobalBuffer::Release() noexcept {
    Unlock();
    if (handle_ && !(flags_ & NotOwned)) ::GlobalFree(handle_);
    size_ = 0;
    handle_ = nullptr;
    flags_ = 0;
}

HGLOBAL GlobalBuffer::Detach() noexcept {
    Unlock();
    // Marking the block as not owned lets Release reset the fields without freeing it.
    flags_ |= NotOwned;
    HGLOBAL handed = handle_;
    Release();
    return handed;
}

bool GlobalBuffer::CopyFrom(HGLOBAL source, std::uint64_t size, std::uint32_t flags) noexcept {
    Release();
    if (!source) return false;
    const std::uint64_t available = ::GlobalSize(source);
    // For a 64-byte source, size 0 copies 64 bytes, while size 100 is refused below.
    if (size == 0) size = available;
    // A size beyond the source block would read memory the source does not own.
    if (size == 0 || size > available) return false;
    try {
        Allocate(size, GMEM_ZEROINIT | ((flags & Fixed) ? 0 : GMEM_MOVEABLE));
        void* target = Lock(true);
        const void* from = ::GlobalLock(source);
        const bool copied = from && GuardedCopy(target, from, static_cast<std::size_t>(size));
        if (from) ::GlobalUnlock(source);
        Unlock();
        if (!copied) Release();
        return copied;
    } catch (...) {
        Release();
        return false;
    }
}

HGLOBAL AllocateZeroed(std::uint64_t bytes) noexcept {
    // Matters where SIZE_T is 32 bits: a larger request would be cut by the cast and yield too
    // small a block.
    if (bytes > static_cast<std::uint64_t>(SIZE_MAX)) return nullptr;
    return seam::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
}

bool GuardedCopy(void* target, const void* source, std::size_t count) noexcept {
    if (count == 0) return true;
    // The source may run across several regions, but the target must fit in one writable region.
    if (!IsReadable(source, count) || WritableSpan(target) < count) return false;
    std::memcpy(target, source, count);
    return true;
}

} // namespace wk::qzic
