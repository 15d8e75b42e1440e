/*
 * Lists a metafile's records as short strings that a test can compare with an expected sequence.
 * PictureRecords hands a vector to GDI's enumeration as the context pointer, and the callback for
 * that metafile kind appends a tag for each record it recognises. The tags therefore stand in
 * record order, and nothing is drawn.
 */
#include "tests/win/support/metafile_records.h"

#include <cstdint>
#include <cstring>

namespace wk::qzic::test {

namespace {

// Copies the bytes because comment data need not be aligned for a 32-bit read.
std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The first 8 bytes must be there before the marker and the type can be read; shorter or unmarked
// data gives "C?". Type 1 with at least 12 bytes adds two 16-bit numbers, so variant 2 and value
// 300 give "C1 v2 300".
std::string CommentTag(const std::uint8_t* data, std::uint32_t size) {
    if (size < 8 || U32(data) != 0x515A) return "C?";
    std::string tag = "C" + std::to_string(U32(data + 4));
    if (U32(data + 4) == 1 && size >= 12) {
        std::uint16_t variant, value;
        std::memcpy(&variant, data + 8, 2);
        std::memcpy(&value, data + 10, 2);
        tag += " v" + std::to_string(variant) + " " + std::to_string(value);
    }
    return tag;
}

int CALLBACK OnEmfRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM context) {
    auto& tags = *reinterpret_cast<std::vector<std::string>*>(context);
    switch (record->iType) {
    case EMR_GDICOMMENT: {
        const auto* comment = reinterpret_cast<const EMRGDICOMMENT*>(record);
        tags.push_back(CommentTag(comment->Data, comment->cbData));
        break;
    }
    case EMR_STRETCHDIBITS: tags.push_back("StretchDIBits"); break;
    case EMR_STRETCHBLT: tags.push_back("StretchBlt"); break;
    case EMR_BITBLT: tags.push_back("BitBlt"); break;
    case EMR_SETDIBITSTODEVICE: tags.push_back("SetDIBitsToDevice"); break;
    case EMR_EXTTEXTOUTW: tags.push_back("ExtTextOut"); break;
    default: break;
    }
    // A zero here would end the enumeration, so skipped records return 1 as well.
    return 1;
}

constexpr WORD MetaEscape = 0x0626, MetaDibBitBlt = 0x0940, MetaDibStretchBlt = 0x0B41, MetaStretchDib = 0x0F43;

int CALLBACK OnWmfRecord(HDC, HANDLETABLE*, METARECORD* record, int, LPARAM context) {
    auto& tags = *reinterpret_cast<std::vector<std::string>*>(context);
    switch (record->rdFunction) {
    case MetaEscape: tags.push_back("Escape"); break;
    case MetaDibBitBlt: tags.push_back("DibBitBlt"); break;
    case MetaDibStretchBlt: tags.push_back("DibStretchBlt"); break;
    case MetaStretchDib: tags.push_back("StretchDib"); break;
    default: break;
    }
    return 1;
}

} // namespace

// The null DC is allowed because the callback only inspects records and plays none.
std::vector<std::string> PictureRecords(HENHMETAFILE emf) {
    std::vector<std::string> tags;
    ::EnumEnhMetaFile(nullptr, emf, OnEmfRecord, &tags, nullptr);
    return tags;
}

std::vector<std::string> PictureRecords(HMETAFILE wmf) {
    std::vector<std::string> tags;
    ::EnumMetaFile(nullptr, wmf, OnWmfRecord, reinterpret_cast<LPARAM>(&tags));
    return tags;
}

} // namespace wk::qzic::test
