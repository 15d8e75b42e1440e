#pragma once
// The two global-memory containers. ByteBlock holds picture bytes (fixed, zero-filled);
// GlobalBuffer holds blocks that change hands: clipboard data, blocks returned to the host.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace wk::qzic {

class ByteBlock {
public:
    ByteBlock() noexcept = default;
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;
    ByteBlock(ByteBlock&& other) noexcept;
    ByteBlock& operator=(ByteBlock&& other) noexcept;
    ~ByteBlock();

    // Replaces the block by a fresh zero-filled one of `size` bytes, copied from `source` when
    // given. Size 0 frees the block. Allocation failure throws std::bad_alloc and keeps the old block.
    std::uint8_t* Assign(std::uint64_t size, const void* source = nullptr);
    void Assign(const ByteBlock& other);
    void Clear() noexcept;

    std::uint8_t* data() const noexcept { return static_cast<std::uint8_t*>(block_); }
    std::uint64_t size() const noexcept { return size_; }
    bool empty() const noexcept { return block_ == nullptr; }
    std::span<const std::uint8_t> bytes() const noexcept { return {data(), static_cast<std::size_t>(size_)}; }
    HGLOBAL handle() const noexcept { return block_; }

private:
    HGLOBAL block_ = nullptr;
    std::uint64_t size_ = 0;
};

class GlobalBuffer {
public:
    enum Flags : std::uint32_t {
        NotOwned = 0x1, // the block belongs to someone else (the clipboard, the host)
        Fixed = 0x2,    // the handle is the address
    };

    GlobalBuffer() noexcept = default;
    GlobalBuffer(const GlobalBuffer&) = delete;
    GlobalBuffer& operator=(const GlobalBuffer&) = delete;
    ~GlobalBuffer() { Release(); }

    // Releases the current block, then allocates `bytes` with GlobalAlloc (0 leaves it empty).
    // Throws std::bad_alloc on failure.
    void Allocate(std::uint64_t bytes, UINT allocationFlags);
    void* Lock(bool throwOnFailure);
    void Unlock() noexcept;
    void Release() noexcept;
    // Becomes a copy of the global block `source` (`size` 0: the whole block). Never frees the
    // source. False, with this buffer empty, on any failure or an empty source.
    bool CopyFrom(HGLOBAL source, std::uint64_t size, std::uint32_t flags) noexcept;
    // Hands the block to a new owner: it survives this buffer.
    HGLOBAL Detach() noexcept;

    HGLOBAL handle() const noexcept { return handle_; }
    std::uint64_t size() const noexcept { return size_; }
    std::uint32_t flags() const noexcept { return flags_; }
    void* locked() const noexcept { return locked_; }

private:
    std::uint64_t size_ = 0;
    HGLOBAL handle_ = nullptr;
    void* locked_ = nullptr;
    std::uint32_t flags_ = 0;
};

// A zero-initialised fixed allocation that returns null instead of throwing.
HGLOBAL AllocateZeroed(std::uint64_t bytes) noexcept;

// memcpy that reports false instead of faulting when either side cannot be accessed.
bool GuardedCopy(void* target, const void* source, std::size_t count) noexcept;

} // namespace wk::qzic
