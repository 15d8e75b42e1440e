// The built-in format table and the codec lists: extension, bit, export-number and GUID lookups,
// descriptors, and installed codecs after the built-in rows.
#include <gtest/gtest.h>

#include "image/codec_lists.h"
#include "image/format_table.h"

#include <wincodec.h>

namespace wk::qzic::test {
namespace {

// The whole text is compared and is given without a dot: "TIFF" and "Tif" give 2, while "tiff "
// with its trailing space, ".png" and "tifff" give 0, the answer for no format. "jpe" is also 0,
// so only the spellings the table holds count.
TEST(FormatTable, ExtensionLookupIsCaseBlindAndExact) {
    struct Case { const wchar_t* text; std::uint32_t format; };
    const Case cases[] = {
        {L"TIFF", 2}, {L"Tif", 2}, {L"tiff", 2}, {L"tif", 2}, {L"BMP", 1}, {L"dib", 1}, {L"jpeg", 5},
        {L"JPG", 5}, {L"wmf", 3}, {L"emf", 7}, {L"gif", 6}, {L"png", 4}, {L"svg", 8},
        {L"jpe", 0}, {L"tiff ", 0}, {L".png", 0}, {L"", 0}, {L"tifff", 0}, {L"a", 0}, {L"zzz", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatOfExtension(c.text), c.format) << std::wstring(c.text).size();
    EXPECT_EQ(FormatOfExtensionAnsi("Jpeg"), 5u);
    EXPECT_EQ(FormatOfExtensionAnsi(""), 0u);
}

// The mask is an in-out argument: on a match it is reduced to the one bit that was chosen. For
// 0x28 the bits 0x08 and 0x20 are set, 0x08 wins, the format is 5 and the mask becomes 0x08. In
// these rows the lowest set bit wins, except that 0x10 goes before 0x01, 0x02 and 0x04. A mask
// with no known bit, such as 0x100, gives 0 and is left as it was.
TEST(FormatTable, FormatBitsPickByFixedPriority) {
    struct Case { std::uint32_t mask; std::uint32_t format; std::uint32_t maskAfter; };
    const Case cases[] = {
        {0x16, 7, 0x10}, {0x17, 7, 0x10}, {0x03, 3, 0x01}, {0x06, 1, 0x02}, {0x0C, 4, 0x04},
        {0x28, 5, 0x08}, {0x60, 2, 0x20}, {0xC0, 6, 0x40}, {0x80, 8, 0x80}, {0x100, 0, 0x100}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        // FormatFromBits writes to its argument, so it gets a copy and the row keeps the value for
        // the failure messages.
        std::uint32_t mask = c.mask;
        EXPECT_EQ(FormatFromBits(mask), c.format) << std::hex << c.mask;
        EXPECT_EQ(mask, c.maskAfter) << std::hex << c.mask;
    }
}

// The array is indexed by format number and holds the export number: format 2 has export number 6,
// and looking up 6 leads back to 2.
TEST(FormatTable, ExportNumbersRoundTrip) {
    const std::uint32_t exportOf[] = {0, 1, 6, 2, 3, 4, 7, 5, NoExportNumber};
    for (std::uint32_t n = 0; n <= 8; ++n) {
        EXPECT_EQ(ExportNumberOf(n), exportOf[n]) << n;
        // Formats 0 and 8 are left out of the way back, because 0 is no format and 8 has no export
        // number of its own.
        if (n >= 1 && n <= 7) {
            EXPECT_EQ(FormatOfExportNumber(ExportNumberOf(n)), n);
        }
    }
    EXPECT_EQ(ExportNumberOf(9), 0u);
    // 8 is a valid format number but not a valid export number; those in the table run from 1 to
    // 7.
    EXPECT_EQ(FormatOfExportNumber(8), 0u);
    EXPECT_EQ(FormatOfExportNumber(0), 0u);
}

TEST(FormatTable, GuidLookups) {
    EXPECT_EQ(FormatOfContainer(GUID_ContainerFormatGif), 6u);
    EXPECT_EQ(FormatOfContainer(SvgContainerId), 8u);
    EXPECT_EQ(FormatOfContainer(GUID{}), 0u);
    EXPECT_EQ(FormatOfDecoderClass(CLSID_WICPngDecoder), 4u);
    // The lookup is by decoder class only, so the encoder class of the same format finds nothing.
    EXPECT_EQ(FormatOfDecoderClass(CLSID_WICPngEncoder), 0u);
    EXPECT_EQ(FormatOfDecoderClass(GUID{}), 0u);
    GUID container;
    EXPECT_TRUE(ContainerOf(2, container));
    EXPECT_EQ(container, GUID_ContainerFormatTiff);
    // False covers two cases: format 3 has a row but no container, and 12 lies outside the table.
    EXPECT_FALSE(ContainerOf(3, container));
    EXPECT_FALSE(ContainerOf(12, container));
    EXPECT_EQ(DefaultExtension(5), L"jpg");
    EXPECT_EQ(DefaultExtension(0), L"");
}

// Pieces that are empty after trimming are dropped, so the double and the final comma add nothing.
// The flag asks for a leading dot, which ".TIF" already has and does not get twice; MIME types are
// split without it.
TEST(FormatTable, SplitListLowersTrimsAndAddsDots) {
    EXPECT_EQ(SplitList(L"  .TIF, tiff ,,JPG,", true), (std::vector<std::wstring>{L".tif", L".tiff", L".jpg"}));
    EXPECT_EQ(SplitList(L"Image/PNG, image/x-png", false), (std::vector<std::wstring>{L"image/png", L"image/x-png"}));
    EXPECT_TRUE(SplitList(L" , ", true).empty());
}

TEST(FormatTable, Descriptors) {
    const CodecInfo tiff = DecoderDescriptor(2);
    EXPECT_EQ(tiff.name, L"Tagged Image Format");
    EXPECT_EQ(tiff.extensions, (std::vector<std::wstring>{L".tif", L".tiff"}));
    EXPECT_EQ(tiff.mimeTypes, std::vector<std::wstring>{L"image/tiff"});
    EXPECT_EQ(tiff.key, FormatKey::BuiltIn(2));
    EXPECT_EQ(tiff.classId, CLSID_WICTiffDecoder);
    EXPECT_EQ(tiff.vendor, GUID_VendorMicrosoft);
    EXPECT_EQ(tiff.origin, CodecOrigin::Table);
    // A number past the table gives a descriptor with an empty name instead of an error, so
    // callers have to look at the name.
    EXPECT_TRUE(DecoderDescriptor(9).name.empty());

    CodecInfo encoder;
    // The first argument is an encoder position and not a format number: position 6 holds format
    // 2, the same pairing as in the export numbers.
    ASSERT_TRUE(EncoderDescriptor(6, false, encoder));
    EXPECT_EQ(encoder.key, FormatKey::BuiltIn(2));
    EXPECT_EQ(encoder.position, 6u);
    EXPECT_EQ(encoder.classId, CLSID_WICTiffEncoder);
    EXPECT_FALSE(EncoderDescriptor(8, false, encoder));
    // The failed call has to empty the output, which still held the TIFF row from the call before.
    EXPECT_TRUE(encoder.name.empty());
    // With the flag set, position 0 gives the row of format 8, which position 8 does not give when
    // the flag is clear.
    ASSERT_TRUE(EncoderDescriptor(0, true, encoder));
    EXPECT_EQ(encoder.key, FormatKey::BuiltIn(8));
}

TEST(CodecLists, InstalledCodecsFollowTheBuiltInRows) {
    CodecList decoders;
    const std::uint32_t visible = BuildDecoderList(decoders, true);
    // Fatal, because the checks below index the first eight rows and need at least one installed
    // codec after them.
    ASSERT_GT(visible, 8u);
    // Positions count from 1, so for the built-in rows decoders[n - 1] is format n.
    for (std::uint32_t i = 0; i < decoders.size(); ++i) EXPECT_EQ(decoders[i].position, i + 1);
    // Wine's BMP, TIFF, PNG, JPEG and GIF decoders are the built-in rows' classes.
    for (std::uint32_t n : {1u, 2u, 4u, 5u, 6u}) {
        EXPECT_EQ(decoders[n - 1].origin, CodecOrigin::TableAndInstalled) << n;
        EXPECT_FALSE(decoders[n - 1].mimeTypes.empty());
    }
    for (std::uint32_t n : {3u, 7u, 8u}) EXPECT_EQ(decoders[n - 1].origin, CodecOrigin::Table) << n;
    for (std::size_t i = 8; i < decoders.size(); ++i) {
        // A codec without a built-in format is known by its place in the list alone, so its key
        // must carry that place: the row at index 8 has position 9.
        if (decoders[i].key.format == FormatCodecOnly) {
            EXPECT_EQ(decoders[i].key.position, i + 1);
        }
        EXPECT_NE(decoders[i].origin, CodecOrigin::Table);
    }

    CodecList encoders;
    ASSERT_GE(BuildEncoderList(encoders, false, true), 8u);
    EXPECT_EQ(encoders[7].name, L"Scalable Vector Graphics");
    EXPECT_EQ(encoders[7].position, 8u);
    // Encoder rows follow export order: index 5 is position 6, which is format 2.
    EXPECT_EQ(encoders[5].key, FormatKey::BuiltIn(2));
}

TEST(CodecLists, EncoderForDecoder) {
    CodecInfo encoder;
    ASSERT_TRUE(EncoderForDecoder(DecoderDescriptor(4), encoder));
    // Format 4 has export number 3, and that is the encoder's position.
    EXPECT_EQ(encoder.position, 3u);
    EXPECT_EQ(encoder.classId, CLSID_WICPngEncoder);
    EXPECT_FALSE(EncoderForDecoder(DecoderDescriptor(8), encoder)) << "SVG has no encoder of its own";
    CodecInfo unknown;
    // This container belongs to no codec and the key names no built-in format, so neither leads to
    // an encoder.
    unknown.container = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    unknown.key = {FormatCodecOnly, 12};
    EXPECT_FALSE(EncoderForDecoder(unknown, encoder));
}

} // namespace
} // namespace wk::qzic::test
