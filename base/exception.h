#pragma once
// The library's one exception type. Failures travel as exceptions inside the library and
// become 32-bit error codes at every host-facing entry (see error_report.h).
// Code layout, most significant byte first: category, module (0x03), area, location.
#include <cstdint>
#include <exception>

namespace wk {

class exception : public std::exception {
public:
    explicit exception(std::uint32_t errorCode) noexcept : code(errorCode) {}
    std::uint32_t code;
};

} // namespace wk

namespace wk::qzic {

[[noreturn]] inline void ThrowError(std::uint32_t code) { throw wk::exception(code); }

} // namespace wk::qzic
