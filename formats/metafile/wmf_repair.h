#pragma once
// Mending WMF bits whose end record (META_EOF, 3 words, function 0) is missing or mis-sized, so
// that GDI accepts them.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/byte_readers.h"

namespace wk::qzic {

// A repaired copy of the bits, or nothing when they need no repair or cannot be repaired:
// - an end record of the wrong size gets size 3;
// - bits whose walk ends after at least one complete record without an end record are cut
//   behind the last complete record, get an end record and a header size that matches.
// A record that runs past the block abandons the repair. The header's own size field is not
// trusted as a limit.
std::optional<std::vector<std::uint8_t>> RepairWmfEndRecord(ByteSpan bits);

} // namespace wk::qzic
