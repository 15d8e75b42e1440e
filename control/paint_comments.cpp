/*
 * Builds small tagged byte records and writes them into a metafile as GDI comments. CommentBytes
 * lays a record out from the signature, the type and a payload that depends on the type;
 * WriteComment passes the result to GDI.
 */
#include "control/paint_comments.h"

namespace wk::qzic {

namespace {

// Low byte first, whatever the machine's order: 0x1234 is stored as 34 12.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

constexpr std::uint16_t VariantSet = 1, VariantClear = 2;

} // namespace

std::vector<std::uint8_t> CommentBytes(std::uint32_t type, const RECT& rect, bool variantFlag, std::int32_t value) {
    std::vector<std::uint8_t> out;
    switch (static_cast<CommentType>(type)) {
    case CommentType::BeginPicture:
        PutU32(out, CommentSignature);
        PutU32(out, type);
        PutU16(out, variantFlag ? VariantSet : VariantClear);
        // Just the low 16 bits are kept, so -1 is stored as 0xFFFF.
        PutU16(out, static_cast<std::uint32_t>(value) & 0xFFFF);
        break;
    case CommentType::BeginPlayback:
        PutU32(out, CommentSignature);
        PutU32(out, type);
        for (const LONG v : {rect.left, rect.top, rect.right, rect.bottom}) PutU32(out, static_cast<std::uint32_t>(v));
        // Zero padding brings this record to 32 bytes: 8 of prefix, 16 of rectangle, 8 of zeros.
        out.resize(out.size() + 8, 0);
        break;
    case CommentType::EndPicture:
    case CommentType::EndPlayback:
        PutU32(out, CommentSignature);
        PutU32(out, type);
        break;
    }
    // An unknown type matches no case and leaves the vector empty.
    return out;
}

void WriteComment(HDC hdc, std::uint32_t type, const RECT& rect, bool variantFlag, std::int32_t value) {
    const std::vector<std::uint8_t> bytes = CommentBytes(type, rect, variantFlag, value);
    ::GdiComment(hdc, static_cast<UINT>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
}

void WriteComment(HDC hdc, CommentType type, const RECT& rect, bool variantFlag, std::int32_t value) {
    WriteComment(hdc, static_cast<std::uint32_t>(type), rect, variantFlag, value);
}

} // namespace wk::qzic
