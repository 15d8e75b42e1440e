#pragma once
// The GdiComment records that bracket what the control draws into a metafile, so that a reader
// of the metafile can find the picture again.
#include <windows.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace wk::qzic {

inline constexpr std::uint32_t CommentSignature = 0x0000515A;

enum class CommentType : std::uint32_t {
    BeginPicture = 1,   // u16 variant, u16 value
    EndPicture = 2,
    BeginPlayback = 10, // the target rectangle, then 8 zero bytes
    EndPlayback = 11,
};

// The bytes of one record; empty for a type outside the four above.
std::vector<std::uint8_t> CommentBytes(std::uint32_t type, const RECT& rect, bool variantFlag, std::int32_t value);

// Writes the record into `hdc` (an unknown type as an empty comment).
void WriteComment(HDC hdc, std::uint32_t type, const RECT& rect, bool variantFlag, std::int32_t value);
void WriteComment(HDC hdc, CommentType type, const RECT& rect = {}, bool variantFlag = false, std::int32_t value = 0);

} // namespace wk::qzic
