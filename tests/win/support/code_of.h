#pragma once
// The code of the wk::exception that an action throws, or 0 when it throws none.
#include "base/exception.h"

#include <cstdint>

namespace wk::qzic::test {

std::uint32_t CodeOf(auto&& action) {
    try {
        action();
    } catch (const wk::exception& e) {
        return e.code;
    }
    return 0;
}

} // namespace wk::qzic::test
