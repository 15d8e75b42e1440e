#pragma once
// Host memory of the kinds a careless host hands to a control: bytes that end exactly at a
// no-access page, the same bytes one short of what they claim (their last byte would lie in
// that page), a wild address and a decommitted page. Every kind stays put for the lifetime of
// the object, so that no later allocation can make a bad address good.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wk::qzic::test {

class BadMemory {
public:
    enum Kind { AtEdge, OneShort, Wild, Decommitted };
    static constexpr Kind kinds[] = {AtEdge, OneShort, Wild, Decommitted};
    static const char* Name(Kind kind) {
        switch (kind) {
        case AtEdge: return "ends at a no-access page";
        case OneShort: return "one byte short";
        case Wild: return "wild 0x10";
        default: return "decommitted";
        }
    }

    BadMemory() {
        SYSTEM_INFO info;
        ::GetSystemInfo(&info);
        page_ = info.dwPageSize;
        // Two readable pages, a no-access page, and a page that was committed and decommitted.
        base_ = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, 4 * page_, MEM_RESERVE, PAGE_NOACCESS));
        ::VirtualAlloc(base_, 2 * page_, MEM_COMMIT, PAGE_READWRITE);
        ::VirtualAlloc(base_ + 2 * page_, page_, MEM_COMMIT, PAGE_NOACCESS);
        ::VirtualAlloc(base_ + 3 * page_, page_, MEM_COMMIT, PAGE_READWRITE);
        ::VirtualFree(base_ + 3 * page_, page_, MEM_DECOMMIT);
    }
    ~BadMemory() { ::VirtualFree(base_, 0, MEM_RELEASE); }
    BadMemory(const BadMemory&) = delete;
    BadMemory& operator=(const BadMemory&) = delete;

    // Where `size` bytes of the given kind start; for the readable kinds, `bytes` (which may be
    // null for a buffer to be written) is copied there, without the last byte when one short.
    std::uint8_t* Place(Kind kind, const void* bytes, std::size_t size) {
        switch (kind) {
        case AtEdge:
        case OneShort: {
            const std::size_t held = kind == AtEdge ? size : size - 1;
            std::uint8_t* at = base_ + 2 * page_ - held;
            if (bytes) std::memcpy(at, bytes, held);
            else std::memset(at, 0xCC, held);
            return at;
        }
        case Wild: return reinterpret_cast<std::uint8_t*>(std::uintptr_t{0x10});
        default: return base_ + 3 * page_;
        }
    }
    template <typename T>
    LPARAM PlaceParam(Kind kind, const T& value) {
        return reinterpret_cast<LPARAM>(Place(kind, &value, sizeof value));
    }

    std::size_t page() const { return page_; }

private:
    std::size_t page_ = 0;
    std::uint8_t* base_ = nullptr;
};

} // namespace wk::qzic::test
