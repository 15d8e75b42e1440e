// Header and IFD handling: result codes, the choice of IFD, colour-model reinterpretation,
// resolution, strip bookkeeping. Every case runs in both byte orders.
#include <gtest/gtest.h>

#include <functional>

#include "base/zeroed_allocation.h"
#include "tests/native/tiff/tiff_builder.h"

namespace wk::qzic::tiff::test {
namespace {

// A 2 x 2 8-bit BlackIsZero image, uncompressed.
TiffBuilder Grey2x2(bool bigEndian) {
    // SamplesPerPixel and the resolution tags are left out on purpose of the base image, so the
    // tests that start from it also exercise what the decoder assumes when they are absent.
    TiffBuilder b(bigEndian);
    b.Image(2, 2, 8, 1, 1).Strip({0, 64, 128, 255});
    return b;
}

// The parameter goes straight into the TiffBuilder constructor: false yields files that begin with
// II, true files that begin with MM.
class ByteOrder : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Tiff, ByteOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// One way to spoil a good image. The change runs after Grey2x2 has filled the builder and before
// Build, so it can replace an entry, add one, or plant a raw count or offset that no real data
// backs.
struct RefusalCase {
    const char* name;
    std::function<void(TiffBuilder&)> change;
    Result expected;
    bool foundByDecodingOnly = false; // raised when the strips are set up, not by parsing
};

// Each case starts from a new builder, so no change leaks into the next one. The expected code is
// checked through Decode and, where parsing alone finds the fault, through ReadTiffInfo as well.
TEST_P(ByteOrder, RefusesWithTheCodeOfTheFault) {
    // The raw entries use numbers that wrap in 32-bit arithmetic. A ColorMap of 0x80000000 SHORTs
    // takes 2^32 bytes, which would wrap to 0, and a rational at 0xFFFFFFFC would end at 4 after
    // adding its 8 bytes. A bounds check computed in 32 bits would let both through.
    const RefusalCase cases[] = {
        {"orientation 3", [](TiffBuilder& b) { b.Short(274, 3); }, Result::Malformed},
        {"planar configuration 2", [](TiffBuilder& b) { b.Short(284, 2); }, Result::Malformed},
        {"tiles", [](TiffBuilder& b) { b.Long(322, 16); }, Result::Malformed},
        {"JPEG compression", [](TiffBuilder& b) { b.Short(259, 7); }, Result::Unsupported},
        {"predictor 3", [](TiffBuilder& b) { b.Short(317, 3); }, Result::Unsupported},
        {"float samples", [](TiffBuilder& b) { b.Short(339, 3); }, Result::Unsupported},
        {"BitsPerSample 0", [](TiffBuilder& b) { b.Short(258, 0); }, Result::Malformed},
        {"BitsPerSample as BYTE", [](TiffBuilder& b) { b.Tag(258, kByte, {8}); }, Result::Malformed},
        {"width 0", [](TiffBuilder& b) { b.Long(256, 0); }, Result::Malformed},
        {"SamplesPerPixel 0 with PackBits", [](TiffBuilder& b) { b.Short(277, 0).Short(259, 32773); }, Result::Malformed},
        {"X resolution denominator 0", [](TiffBuilder& b) { b.Rational(282, 72, 0); }, Result::Malformed},
        {"Y resolution denominator 0", [](TiffBuilder& b) { b.Rational(283, 72, 0); }, Result::Malformed},
        {"CMYK with three samples", [](TiffBuilder& b) { b.Short(262, 5).Tag(258, kShort, {8, 8, 8}); }, Result::Malformed},
        {"RGB with one sample", [](TiffBuilder& b) { b.Short(262, 2); }, Result::Malformed},
        {"height 0 without CCITT", [](TiffBuilder& b) { b.Long(257, 0); }, Result::Malformed},
        {"transparency mask only", [](TiffBuilder& b) { b.Short(262, 4); }, Result::Malformed},
        {"StripOffsets as BYTE", [](TiffBuilder& b) { b.Tag(273, kByte, {8}); }, Result::Malformed},
        {"StripByteCounts outside the data", [](TiffBuilder& b) { b.Raw(279, kLong, 3, 0xFFFFFFF0u); }, Result::Malformed},
        {"ColorMap count past the end", [](TiffBuilder& b) { b.Raw(320, kShort, 0x80000000u, 8); }, Result::Malformed},
        {"rational offset past the end", [](TiffBuilder& b) { b.Raw(282, kRational, 1, 0xFFFFFFFCu); }, Result::Malformed},
        {"CCITT with 8 bits", [](TiffBuilder& b) { b.Short(259, 4); }, Result::Malformed, true},
        {"Predictor 2 on 4-bit grey LZW", [](TiffBuilder& b) { b.Short(258, 4).Short(259, 5).Short(317, 2); },
         Result::Unsupported, true},
        // A compression error is kept while the parse goes on to the photometric entry ...
        {"JPEG and orientation 3", [](TiffBuilder& b) { b.Short(259, 7).Short(274, 3); }, Result::Unsupported},
        // ... whose own error replaces it.
        {"JPEG and RGB with one sample", [](TiffBuilder& b) { b.Short(259, 7).Short(262, 2); }, Result::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder b = Grey2x2(GetParam());
        // Tag drops an earlier entry with the same number, so a case that sets 258 or 259 replaces
        // the value from Image instead of adding a duplicate.
        c.change(b);
        auto file = b.Build();
        EXPECT_EQ(Decode(file).result, c.expected);
        ImageInfo info;
        // For the flagged cases the parser's own answer is left unchecked, because the fault only
        // shows when the strips are set up.
        if (!c.foundByDecodingOnly) {
            EXPECT_EQ(ReadTiffInfo(file, info), c.expected);
        }
    }
}

TEST(TiffHeader, RejectsWhatIsNotTiff) {
    // The first three files have 9 bytes, so length is not what refuses them: they carry a wrong
    // byte-order mark, the number 43 instead of 42, and a first-IFD offset of 4, which points
    // inside the 8-byte header. The last has a good header but nothing after it.
    const std::vector<std::vector<std::uint8_t>> files = {
        {'X', 'X', 42, 0, 8, 0, 0, 0, 0},
        {'I', 'I', 43, 0, 8, 0, 0, 0, 0},
        {'M', 'M', 0, 42, 0, 0, 0, 4, 0},
        {'I', 'I', 42, 0, 8, 0, 0, 0}, // 8 bytes are not enough
    };
    // Taken by value because Decode needs a modifiable vector and the list is const.
    for (auto file : files) {
        // Starting from nonzero values lets the width check below prove that a refused file resets
        // the info.
        ImageInfo info{1, 1, 1};
        EXPECT_EQ(ReadTiffInfo(file, info), Result::NotTiff);
        EXPECT_EQ(info.width, 0u);
        EXPECT_EQ(Decode(file).result, Result::NotTiff);
    }
    // Empty input must be refused before any header byte is read. The unique_ptr temporary lives
    // until the end of the full expression, so the object it owns outlasts the call.
    EXPECT_EQ(ReadTiffInfo({}, *std::make_unique<ImageInfo>()), Result::NotTiff);
}

// The two images differ in width, 3 against 5, so the reported width tells which IFD was chosen.
TEST_P(ByteOrder, FirstImageIsUsedEvenWhenMarkedReducedResolution) {
    TiffBuilder b(GetParam());
    b.Long(254, 1).Image(3, 1, 8, 1, 1).Strip({1, 2, 3}).NextIfd().Image(5, 1, 8, 1, 1).Strip({1, 2, 3, 4, 5});
    auto file = b.Build();
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.info.width, 3u);
}

// NewSubfileType 4 together with photometric 4 marks a mask. Unlike the reduced-resolution image
// above, it is passed over although it comes first.
TEST_P(ByteOrder, TransparencyMaskGivesWayToTheNextImage) {
    TiffBuilder b(GetParam());
    b.Long(254, 4).Image(3, 1, 1, 1, 4).Strip({0xFF}).NextIfd().Image(2, 1, 8, 1, 1).Strip({10, 20});
    auto file = b.Build();
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.info.width, 2u);
    EXPECT_EQ(d.Grey(1, 0), 20);
}

// NewSubfileType 1 decides whether an error is final. With it, orientation 3 in the first IFD
// leads on to the second image; without it, the same fault ends the call even though a good image
// follows. When the marked image is also the last one, its own error is returned, here Unsupported
// for compression 7.
TEST_P(ByteOrder, FailingSubfileIsSkippedButAFailingMainImageEndsTheCall) {
    TiffBuilder skipped(GetParam());
    skipped.Long(254, 1).Image(3, 1, 8, 1, 1).Short(274, 3).Strip({1, 2, 3}).NextIfd().Image(2, 1, 8, 1, 1).Strip({7, 8});
    auto file = skipped.Build();
    EXPECT_EQ(Decode(file).info.width, 2u);

    TiffBuilder fatal(GetParam());
    fatal.Image(3, 1, 8, 1, 1).Short(274, 3).Strip({1, 2, 3}).NextIfd().Image(2, 1, 8, 1, 1).Strip({7, 8});
    file = fatal.Build();
    EXPECT_EQ(Decode(file).result, Result::Malformed);

    TiffBuilder last(GetParam());
    last.Long(254, 1).Image(3, 1, 8, 1, 1).Short(259, 7).Strip({1, 2, 3});
    file = last.Build();
    EXPECT_EQ(Decode(file).result, Result::Unsupported);
}

// The first IFD is marked as a subfile and a good image follows, which is enough to skip an
// orientation fault, yet a tile tag still refuses the whole file.
TEST_P(ByteOrder, TilesAreRefusedWhateverElseTheFileHolds) {
    TiffBuilder b(GetParam());
    b.Long(254, 1).Image(3, 1, 8, 1, 1).Long(322, 16).Strip({1, 2, 3}).NextIfd().Image(2, 1, 8, 1, 1).Strip({7, 8});
    auto file = b.Build();
    EXPECT_EQ(Decode(file).result, Result::Malformed);
}

// With a single IFD, LoopBack makes it its own successor. The walk has to notice this, or the test
// would never finish, and then report the error it had set aside.
TEST_P(ByteOrder, IfdChainThatLoopsBackEndsWithTheSkippedImagesError) {
    TiffBuilder b(GetParam());
    b.Long(254, 1).Image(3, 1, 8, 1, 1).Short(274, 3).Strip({1, 2, 3}).LoopBack();
    auto file = b.Build();
    EXPECT_EQ(Decode(file).result, Result::Malformed);
}

TEST_P(ByteOrder, YCbCrAndLabAreLeftToTheImagingComponent) {
    // YCbCr (6), CIELab (8), ICCLab (9), ITULab (10): their samples are no RGB.
    for (std::uint32_t photometric : {6u, 8u, 9u, 10u}) {
        SCOPED_TRACE(photometric);
        TiffBuilder b(GetParam());
        b.Image(1, 1, 8, 1, photometric).Tag(258, kShort, {8, 8, 8}).Short(277, 3).Strip({10, 20, 30});
        auto file = b.Build();
        EXPECT_EQ(Decode(file).result, Result::Malformed);
    }
}

TEST_P(ByteOrder, UnknownColourModelsShowTheirFirstSamples) {
    Decoded d;
    std::vector<std::uint8_t> file;

    // Separated with ink set 2 (not CMYK) and four samples: RGB from the first three.
    TiffBuilder inks(GetParam());
    inks.Image(2, 1, 8, 1, 5).Tag(258, kShort, {8, 8, 8, 8}).Short(277, 4).Short(332, 2)
        .Strip({10, 20, 30, 40, 50, 60, 70, 80});
    file = inks.Build();
    d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Rgb(0, 0), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(d.Rgb(1, 0), (std::array<int, 3>{50, 60, 70}));

    // An unknown model with one sample is WhiteIsZero grey.
    TiffBuilder grey(GetParam());
    grey.Image(2, 1, 8, 1, 32844).Strip({0, 255});
    file = grey.Build();
    d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Grey(0, 0), 255);
    EXPECT_EQ(d.Grey(1, 0), 0);
}

// Only an XResolution stored as RATIONAL counts: a LONG one or a lone YResolution gives the same
// 300 as no tag at all. A zero result, or a divisor that wraps to zero, gives 96.
TEST_P(ByteOrder, ResolutionInDotsPerInch) {
    struct Case {
        const char* name;
        std::function<void(TiffBuilder&)> change;
        std::uint32_t dpi;
    };
    // 118 per centimetre is 118 * 2.54 = 299.72 per inch, and the expected 299 shows that the
    // fraction is dropped. In the wrapping case the denominator 0x40000000 times any multiple of 4
    // is a multiple of 2^32, hence 0 in 32 bits. Unit 1 leaves the number as it is, so 200 stays
    // 200.
    const Case cases[] = {
        {"no resolution tags", [](TiffBuilder&) {}, 300},
        {"72/1 inch", [](TiffBuilder& b) { b.Rational(282, 72, 1); }, 72},
        {"600/2 inch", [](TiffBuilder& b) { b.Rational(282, 600, 2); }, 300},
        {"XResolution stored as LONG", [](TiffBuilder& b) { b.Long(282, 72); }, 300},
        {"118/1 per centimetre", [](TiffBuilder& b) { b.Rational(282, 118, 1).Short(296, 3); }, 299},
        {"0/1", [](TiffBuilder& b) { b.Rational(282, 0, 1); }, 96},
        {"no unit", [](TiffBuilder& b) { b.Rational(282, 200, 1).Short(296, 1); }, 200},
        {"centimetre divisor wrapping to 0", [](TiffBuilder& b) { b.Rational(282, 118, 0x40000000).Short(296, 3); }, 96},
        {"only Y given", [](TiffBuilder& b) { b.Rational(283, 72, 1); }, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder b = Grey2x2(GetParam());
        c.change(b);
        auto file = b.Build();
        ImageInfo info;
        ASSERT_EQ(ReadTiffInfo(file, info), Result::Ok);
        EXPECT_EQ(info.dpi, c.dpi);
        EXPECT_EQ(info.width, 2u);
        EXPECT_EQ(info.height, 2u);
        // Decoding must report the same resolution as the info-only call.
        EXPECT_EQ(Decode(file).info.dpi, c.dpi);
    }
}

// Uncompressed, 2 x 4, two strips of two rows; the given strip is cut by the end of the data.
std::vector<std::uint8_t> CutStrip(bool bigEndian, int cut, std::uint32_t photometric) {
    // Builds the file for an assumed size. Setting 273 and 279 here stops Build from generating
    // them; the strip's four bytes still land at offset 8, right after the header, and the uncut
    // strip points there.
    auto build = [&](std::uint32_t fileSize) {
        TiffBuilder b(bigEndian);
        b.Image(2, 4, 8, 1, photometric).Short(278, 2).Strip({10, 20, 30, 40});
        std::vector<std::uint32_t> offsets = {8, 8};
        // Only one of the four promised bytes is left from this offset. It is the final byte of
        // the next-IFD link, which is zero in both byte orders.
        offsets[static_cast<std::size_t>(cut)] = fileSize - 1; // the file's last byte is 0
        b.Tag(273, kLong, offsets).Tag(279, kLong, {4, 4});
        return b.Build();
    };
    // Two passes: the first build only measures. Offsets are LONGs whatever their value, so the
    // second build has the same size, 130 bytes, and the cut strip starts at 129.
    return build(static_cast<std::uint32_t>(build(100).size()));
}

TEST_P(ByteOrder, LastStripCutShortKeepsTheRowsThatArePresent) {
    // The one remaining byte is less than a two-pixel row, so the checks on row 3 see only the
    // fill, while rows 0 and 1 come from the whole strip.
    auto file = CutStrip(GetParam(), 1, 1);
    Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Grey(0, 0), 10);
    EXPECT_EQ(d.Grey(1, 1), 40);
    EXPECT_EQ(d.Grey(0, 3), 0) << "missing rows keep raw 0: black for BlackIsZero";

    file = CutStrip(GetParam(), 1, 0);
    d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Grey(1, 3), 255) << "and white for WhiteIsZero";

    file = CutStrip(GetParam(), 0, 1);
    EXPECT_EQ(Decode(file).result, Result::Malformed) << "an earlier strip may not be cut";
}

TEST_P(ByteOrder, RowsNoStripReachesKeepRawZero) {
    for (std::uint32_t compression : {1u, 32773u}) {
        SCOPED_TRACE(compression);
        TiffBuilder b(GetParam());
        // 3 rows of one strip row each, but only two strips.
        b.Image(2, 3, 8, compression, 0).Short(278, 1);
        if (compression == 1) b.Strip({5, 6}).Strip({7, 8});
        else b.Strip({1, 5, 6}).Strip({1, 7, 8});
        auto file = b.Build();
        const Decoded d = Decode(file);
        ASSERT_EQ(d.result, Result::Ok);
        EXPECT_EQ(d.Grey(1, 0), 255 - 6);
        EXPECT_EQ(d.Grey(0, 1), 255 - 7);
        EXPECT_EQ(d.Grey(1, 2), 255); // WhiteIsZero 0
    }
}

TEST_P(ByteOrder, StripRowCountsPlaceEachStrip) {
    TiffBuilder b(GetParam());
    // Tag 559 gives one row to the first strip and two to the second, so the second starts at row
    // 1. There is no RowsPerStrip entry that could place it.
    b.Image(1, 3, 8, 1, 1).Strip({1}).Strip({2, 3}).Tag(559, kShort, {1, 2});
    auto file = b.Build();
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Grey(0, 0), 1);
    EXPECT_EQ(d.Grey(0, 1), 2);
    EXPECT_EQ(d.Grey(0, 2), 3);
}

// The raw rows come from a zero-filled block behind the refusal check that a host installs (the
// Windows library's allocation seam): refused, the decode ends as out of memory, and decodes
// again once memory is there.
TEST(RawRowsBuffer, ARefusedBlockIsOutOfMemory) {
    static int asked;
    asked = 0;
    const wk::AllocationRefusal before = wk::SetZeroedAllocationRefusal([]() noexcept {
        ++asked;
        return true;
    });
    TiffBuilder b;
    b.Image(2, 2, 8, 1, 1).Strip({1, 2, 3, 4});
    auto file = b.Build();
    EXPECT_EQ(Decode(file).result, Result::NoMemory);
    EXPECT_GT(asked, 0);
    wk::SetZeroedAllocationRefusal(before);
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.Grey(1, 1), 4);
}

} // namespace
} // namespace wk::qzic::tiff::test

namespace wk::qzic::tiff::test {
namespace {

// A BYTE ImageLength is one byte: the three bytes behind it in the entry are not part of it.
TEST_P(ByteOrder, FieldsAreReadByTheirDeclaredType) {
    TiffBuilder b(GetParam());
    const std::uint32_t field = GetParam() ? 0x03970000u : 0x00009703u; // bytes 03 97 00 00 either way
    b.Long(256, 2).Raw(257, kByte, 1, field).Short(258, 8).Short(259, 1).Short(262, 1).Strip({1, 2, 3, 4, 5, 6});
    auto file = b.Build();
    const Decoded d = Decode(file);
    ASSERT_EQ(d.result, Result::Ok);
    EXPECT_EQ(d.info.height, 3u);
    EXPECT_EQ(d.Grey(1, 2), 6);

    // A SHORT width with three values lies at the offset; its first value counts.
    TiffBuilder w(GetParam());
    w.Tag(256, kShort, {2, 900, 900}).Long(257, 1).Short(258, 8).Short(259, 1).Short(262, 1).Strip({7, 8});
    file = w.Build();
    const Decoded dw = Decode(file);
    ASSERT_EQ(dw.result, Result::Ok);
    EXPECT_EQ(dw.info.width, 2u);

    // An ASCII width is no width (the image has none); a RATIONAL Compression is none either,
    // so the default (uncompressed) holds.
    TiffBuilder a(GetParam());
    a.Raw(256, kAscii, 1, GetParam() ? 0x02000000u : 2u).Long(257, 1).Short(258, 8).Short(262, 1).Strip({7, 8});
    file = a.Build();
    EXPECT_EQ(Decode(file).result, Result::Malformed);
    TiffBuilder r(GetParam());
    r.Long(256, 2).Long(257, 1).Short(258, 8).Rational(259, 5, 1).Short(262, 1).Strip({7, 8});
    file = r.Build();
    const Decoded dr = Decode(file);
    ASSERT_EQ(dr.result, Result::Ok);
    EXPECT_EQ(dr.Grey(1, 0), 8);
}

// 157 x 9,895,936 pixels from a few kilobytes: no codec expands that far, so the file is refused
// before the raster or any raw buffer is asked for (a raw buffer beyond the 1 MB limit would
// give NoMemory instead).
TEST_P(ByteOrder, PictureLargerThanTheDataCouldFillIsRefusedBeforeAllocating) {
    for (std::uint32_t compression : {1u, 4u, 5u, 32773u}) {
        SCOPED_TRACE(compression);
        TiffBuilder b(GetParam());
        b.Image(157, 9895936, compression == 4 ? 1 : 8, compression, 1).Strip(std::vector<std::uint8_t>(3000, 0x80));
        auto file = b.Build();
        bool allocated = false;
        ImageInfo info;
        Limits limits;
        limits.maxBufferBytes = 1 << 20;
        const Result r = DecodeTiff(file, info, [&](std::uint32_t, std::uint32_t, std::size_t) {
            allocated = true;
            return nullptr;
        }, limits);
        EXPECT_EQ(r, Result::Malformed);
        EXPECT_FALSE(allocated);
    }
    // Rows that no strip reaches, far more than the strips hold: refused as well.
    TiffBuilder b(GetParam());
    b.Image(2, 300, 8, 1, 0).Short(278, 1).Strip({5, 6}).Strip({7, 8});
    auto file = b.Build();
    EXPECT_EQ(Decode(file).result, Result::Malformed);
}

} // namespace
} // namespace wk::qzic::tiff::test
