#pragma once
// Which format a block of bytes is in, by its signature; the imaging component is asked only
// when no built-in signature matches.
#include "image/codec_info.h"

#include <cstdint>
#include <span>

namespace wk::qzic {

// The detected key; for a built-in format also its decoder descriptor when asked.
FormatKey DetectFormat(std::span<const std::uint8_t> data, CodecInfo* descriptor = nullptr);

// Whether the bytes carry the signature of format `n`; codec-only formats always match.
bool MatchesFormat(std::uint32_t n, std::span<const std::uint8_t> data);

// The two TIFF byte-order marks with the magic 42.
bool HasTiffSignature(std::span<const std::uint8_t> data) noexcept;

} // namespace wk::qzic
