#include "control/block_writer.h"

#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "win/resources/text.h"
#include "image/content_metafile.h"
#include "win/metafile/gdi_bits.h"
#include "base/byte_readers.h"
#include "base/mul_div.h"
#include "image/block_header.h"
#include "image/format_table.h"

#include <cstring>

namespace wk::qzic {

namespace {

constexpr std::size_t HeaderSize = BlockHeaderSize;
constexpr std::size_t DataOffset = SmallestBlock;
// The readers compare against constants of the same names in block_reading.h, so the values must
// stay equal to those.
constexpr std::uint32_t ItemFileName = 1, ItemExtension = 3;

// Fills in version, size and scaling only. The rest of the header relies on the vector having been
// zeroed.
void WriteHeader(ImageControl& control, std::uint8_t* at, std::uint16_t version, std::uint32_t size) {
    le::Store16(at + 2, version);
    le::Store32(at + 4, size);
    if (control.stateFlags & state::FitToRect) {
        const RECT& r = control.logicalRect;
        // The reverse of ApplyBlockScaling: a rectangle 192 pixels wide at 96 dots per inch is
        // stored as 2880 twips. The percent fields stay 0 in this branch.
        le::Store16(at + 12, static_cast<std::uint16_t>(MulDiv(r.right - r.left, 1440, WindowResolution(control, LOGPIXELSX))));
        le::Store16(at + 14, static_cast<std::uint16_t>(MulDiv(r.bottom - r.top, 1440, WindowResolution(control, LOGPIXELSY))));
    } else if (control.stateFlags & state::ScaleByPercent) {
        le::Store16(at + 8, static_cast<std::uint16_t>(control.scalePercent.cx));
        le::Store16(at + 10, static_cast<std::uint16_t>(control.scalePercent.cy));
    }
}

// Copies no NUL. The three-letter extensions passed here are ended by the zero byte already in the
// block.
void WriteExtension(std::uint8_t* at, const char* extension) { std::memcpy(at + 20, extension, std::strlen(extension)); }

std::vector<std::uint8_t> MetafileForm(ImageControl& control, std::uint32_t flags, BlockTarget target) {
    ImageContent& image = control.image;
    const std::uint32_t vector = image.vector().vectorKey.format;
    if (vector == FormatWmf && image.vector().wmf && !(control.image.flags() & image_state::WmfAnalysed)) AnalyseWmf(control.image);
    std::vector<std::uint8_t> block(DataOffset);
    if (vector == FormatWmf && image.vector().wmf) {
        ByteBlock placeable;
        PlaceableWmfInto(image.vector().wmf.get(), image.vector().bounds, image.vector().unitsPerInch, placeable);
        block.insert(block.end(), placeable.data(), placeable.data() + placeable.size());
    } else if (vector == FormatEmf && image.vector().emf) {
        ByteBlock bits;
        EmfBitsInto(image.vector().emf.get(), bits);
        block.insert(block.end(), bits.data(), bits.data() + bits.size());
    }
    const bool file = target == BlockTarget::File;
    const std::uint16_t version = file && !(flags & block_flags::Version120) ? 220 : 120;
    WriteHeader(control, block.data(), version, static_cast<std::uint32_t>(block.size()));
    if (file) WriteExtension(block.data(), image.vector().sourceKey.format == FormatEmf ? "emf" : "wmf");
    else if (vector == FormatWmf && image.vector().wmf) WriteExtension(block.data(), "wmf");
    else if (vector == FormatEmf && image.vector().emf) WriteExtension(block.data(), "emf");
    return block;
}

void AppendItemHeader(std::vector<std::uint8_t>& block, std::uint32_t kind, std::uint32_t size) {
    // Kept as an index because the resize may move the storage. The third word of the header stays
    // 0 from the resize.
    const std::size_t at = block.size();
    block.resize(at + 12);
    le::Store32(&block[at], kind);
    le::Store32(&block[at + 4], size);
}

void AppendUtf16(std::vector<std::uint8_t>& block, std::wstring_view text, std::size_t units) {
    // Writes exactly `units` characters, low byte first, filling up with NULs: "wmf" with 4 units
    // gives 77 00 6D 00 66 00 00 00, which is 8 bytes.
    for (std::size_t i = 0; i < units; ++i) {
        const wchar_t c = i < text.size() ? text[i] : L'\0';
        block.push_back(static_cast<std::uint8_t>(c));
        block.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

std::vector<std::uint8_t> NameForm(ImageControl& control, std::uint32_t flags) {
    const ImageContent& image = control.image;
    const std::string ansi = ToAnsi(image.fileName());
    const std::size_t d = ansi.size() + 1; // with its NUL
    const bool items = !(flags & block_flags::Version120);
    std::vector<std::uint8_t> block(HeaderSize + d + 2);
    std::memcpy(block.data() + HeaderSize, ansi.data(), ansi.size());
    le::Store16(block.data() + 16, static_cast<std::uint16_t>(d));
    const std::wstring_view extension = DefaultExtension(image.imageKey().format);
    for (std::size_t i = 0; i < extension.size() && i < 3; ++i) block[20 + i] = static_cast<std::uint8_t>(extension[i]);
    if (items) {
        const std::size_t characters = image.fileName().size();
        AppendItemHeader(block, ItemFileName, static_cast<std::uint32_t>(2 * (characters + 1)));
        AppendUtf16(block, image.fileName(), characters + 1);
        if (!image.imageKey().IsNone()) {
            AppendItemHeader(block, ItemExtension, 8);
            AppendUtf16(block, extension, 4);
        }
        AppendItemHeader(block, 0, 0);
    }
    WriteHeader(control, block.data(), items ? 220 : 120, static_cast<std::uint32_t>(block.size()));
    return block;
}

} // namespace

std::vector<std::uint8_t> BuildTransferBlock(ImageControl& control, std::uint32_t flags, BlockTarget target) {
    if (control.image.fileName().empty() || (flags & block_flags::MetafileForm)) return MetafileForm(control, flags, target);
    return NameForm(control, flags);
}

} // namespace wk::qzic
