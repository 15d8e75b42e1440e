/*
 * Answers how far memory can be read or written from an address by asking VirtualQuery, without
 * touching the memory itself. RegionSpan measures one region; IsReadable chains regions, and
 * ReadableText uses both to copy a string of unknown length.
 */
#include "win/resources/readable_span.h"

#include <windows.h>

#include <cstring>

namespace wk::qzic {

namespace {

constexpr DWORD Unreadable = PAGE_NOACCESS | PAGE_EXECUTE | PAGE_GUARD;
constexpr DWORD Writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

std::uint64_t RegionSpan(const void* address, DWORD required) noexcept {
    if (!address) return 0;
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQuery(address, &info, sizeof info) != sizeof info) return 0;
    if (info.State != MEM_COMMIT || (info.Protect & Unreadable)) return 0;
    if (required && !(info.Protect & required)) return 0;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    // The region is reported from the page holding the address: base 0x10000 and size 0x3000 with
    // address 0x10010 leave 0x2FF0 bytes.
    const auto end = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    return end > start ? end - start : 0;
}

} // namespace

std::uint64_t ReadableSpan(const void* address) noexcept { return RegionSpan(address, 0); }

std::uint64_t WritableSpan(void* address) noexcept { return RegionSpan(address, Writable); }

bool IsReadable(const void* address, std::size_t count) noexcept {
    auto at = static_cast<const std::uint8_t*>(address);
    while (count > 0) {
        const std::uint64_t span = ReadableSpan(at);
        if (span == 0) return false;
        if (span >= count) return true;
        // A region ends where page attributes change, so the next may still be readable; the loop
        // goes on from its first byte.
        at += span;
        count -= static_cast<std::size_t>(span);
    }
    return address != nullptr;
}

bool ReadableText(const wchar_t* text, std::wstring& out) {
    out.clear();
    const auto* at = reinterpret_cast<const std::uint8_t*>(text);
    std::uint64_t span = 0;
    for (;;) {
        if (span < sizeof(wchar_t)) {
            // A unit that straddles two regions is read only when the next one is readable too.
            if (!IsReadable(at, sizeof(wchar_t))) return false;
            span = ReadableSpan(at);
            // With one byte left in the region the span is 1; raising it to 2 keeps the
            // subtraction below from wrapping. The next turn then queries again.
            if (span < sizeof(wchar_t)) span = sizeof(wchar_t);
        }
        wchar_t unit;
        std::memcpy(&unit, at, sizeof unit);
        if (unit == L'\0') return true;
        out.push_back(unit);
        at += sizeof unit;
        span -= sizeof unit;
    }
}

} // namespace wk::qzic
