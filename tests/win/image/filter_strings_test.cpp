// The file-dialog filter lists against the installed codecs and encoders, their fallbacks without
// an imaging factory, and the filter message's SVG entry and positions.
#include <gtest/gtest.h>

#include "control/image_control.h"
#include "image/filter_strings.h"
#include "image/image_content.h"
#include "image/wic_session.h"
#include "include/qz34_ic.h"
#include "tests/win/support/static_library.h"
#include "tests/win/image/wic_codecs.h"
#include "tests/win/support/control_fixture.h"

#include <wincodec.h>

#include <algorithm>

namespace wk::qzic::test {
namespace {

::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new StaticLibrary);

// One expected list entry. The order of the extensions matters, because an export pattern uses
// just the first. The container and the class are what Expected compares with the installed codecs
// to avoid listing a format twice.
struct Row {
    const wchar_t* name;
    std::vector<std::wstring> extensions;
    GUID container;
    GUID codecClass;
};

// The built-in formats as a host's file dialog must show them, in decoder (format number) order.
std::vector<Row> BuiltInDecoders() {
    // Other code picks rows by index: BuiltInEncoders reorders them and Expected takes row 7 for
    // SVG, so a row added or moved here must be followed there.
    return {
        {L"Windows Bitmap", {L".bmp"}, GUID_ContainerFormatBmp, CLSID_WICBmpDecoder},
        {L"Tagged Image Format", {L".tif", L".tiff"}, GUID_ContainerFormatTiff, CLSID_WICTiffDecoder},
        {L"Windows Metafile", {L".wmf"}, GUID{}, GUID{}},
        {L"Portable Network Graphics", {L".png"}, GUID_ContainerFormatPng, CLSID_WICPngDecoder},
        {L"JPEG File Interchange Format", {L".jpg", L".jpeg"}, GUID_ContainerFormatJpeg, CLSID_WICJpegDecoder},
        {L"Graphics Interchange Format", {L".gif"}, GUID_ContainerFormatGif, CLSID_WICGifDecoder},
        {L"Windows Enhanced Metafile", {L".emf"}, GUID{}, GUID{}},
        {L"Scalable Vector Graphics", {L".svg"}, {0x09FA8948, 0xFDDC, 0x400A, {0xAC, 0x57, 0x5D, 0x07, 0x54, 0xCF, 0x03, 0xB4}}, GUID{}},
    };
}

// In export-number order.
std::vector<Row> BuiltInEncoders() {
    const auto d = BuiltInDecoders();
    // SVG is left out here. TIFF moves from second place to sixth, which puts its strings at 10
    // and 11 of the export list.
    std::vector<Row> rows = {d[0], d[2], d[3], d[4], d[6], d[1], d[5]};
    const GUID encoders[] = {CLSID_WICBmpEncoder, GUID{}, CLSID_WICPngEncoder, CLSID_WICJpegEncoder,
                             GUID{}, CLSID_WICTiffEncoder, CLSID_WICGifEncoder};
    // The copied rows still carry decoder classes; installed encoders are recognised by encoder
    // class. The array runs parallel to the rows above.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].codecClass = encoders[i];
    return rows;
}

std::wstring Join(const std::vector<std::wstring>& extensions, std::size_t count) {
    std::wstring text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? L";*" : L"*") + extensions[i];
    return text;
}

// What a dialog must list: every built-in row, then each installed codec that is neither one of
// them, nor a second codec of an already listed container and vendor, nor without a name or
// extension, in the order the imaging component enumerates them.
std::vector<std::wstring> Expected(bool encoders, bool withSvg) {
    std::vector<Row> rows = encoders ? BuiltInEncoders() : BuiltInDecoders();
    // Applies to the encoder list alone; the decoder rows already include SVG.
    if (encoders && withSvg) rows.push_back(BuiltInDecoders()[7]);
    std::vector<std::wstring> strings;
    for (const Row& row : rows) {
        strings.push_back(std::wstring(row.name) + L" (" + Join(row.extensions, row.extensions.size()) + L")");
        // An export pattern names one extension, though the label above it still shows them all.
        strings.push_back(Join(row.extensions, encoders ? 1 : row.extensions.size()));
    }
    std::vector<std::pair<GUID, GUID>> seen; // container, vendor of every listed entry
    // Seeding the built-in containers with the Microsoft vendor drops another Microsoft codec for
    // PNG, say, but lets one from a different vendor through.
    for (const Row& row : rows) seen.push_back({row.container, GUID_VendorMicrosoft});
    for (const InstalledCodec& codec : EnumerateCodecs(encoders)) {
        if (std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.codecClass == codec.classId; }))
            continue;
        const bool duplicate = std::any_of(seen.begin(), seen.end(), [&](const auto& s) {
            return s.first == codec.container && s.second == codec.vendor;
        });
        // Recorded before the name and extension check, so a codec left out for lacking either
        // still claims its container and vendor, and a later one with the same pair counts as a
        // duplicate.
        seen.push_back({codec.container, codec.vendor});
        if (duplicate || codec.name.empty() || codec.extensions.empty()) continue;
        const auto& ext = codec.extensions;
        // An import label shows the extension only when there is exactly one; an export label
        // shows the first in any case.
        const bool bracket = encoders || ext.size() == 1;
        strings.push_back(codec.name + (bracket ? L" (*" + ext[0] + L")" : L""));
        strings.push_back(Join(ext, encoders ? 1 : ext.size()));
    }
    return strings;
}

// Owns a block returned by the library and frees it on leaving the scope, also when an ASSERT ends
// the test early. It must not be copied, since both copies would free the same handle.
struct Block {
    explicit Block(HGLOBAL h) : handle(h) {}
    ~Block() { ::GlobalFree(handle); }
    HGLOBAL handle;
};

// Fixed blocks end in the double NUL and hold nothing after it.
void ExpectWellFormed(HGLOBAL block) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(::GlobalFlags(block) & GMEM_DISCARDABLE, 0u);
    EXPECT_EQ(::GlobalHandle(block), block) << "a fixed block is its own address";
    // The end is taken from the block's size instead of a search for the NULs, so extra characters
    // after the terminator would show.
    const std::size_t characters = ::GlobalSize(block) / sizeof(wchar_t);
    const auto* text = static_cast<const wchar_t*>(block);
    // Keeps the index characters - 2 below from wrapping round.
    ASSERT_GE(characters, 2u);
    EXPECT_EQ(text[characters - 1], 0);
    EXPECT_EQ(text[characters - 2], 0);
}

TEST(FilterStrings, ImportListMatchesTheInstalledCodecs) {
    Block block(::GetFilterStringsW());
    ExpectWellFormed(block.handle);
    const auto strings = FilterStringsOf(block.handle);
    EXPECT_EQ(strings, Expected(false, false));
    // Eight built-in formats with two strings each. Format n, counted from 0, has its label at 2n
    // and its pattern at 2n + 1, so SVG, the eighth, is at 14 and 15.
    ASSERT_GE(strings.size(), 16u);
    EXPECT_EQ(strings[2], L"Tagged Image Format (*.tif;*.tiff)");
    EXPECT_EQ(strings[3], L"*.tif;*.tiff");
    EXPECT_EQ(strings[14], L"Scalable Vector Graphics (*.svg)");
    EXPECT_EQ(strings[15], L"*.svg");
    // Wine installs more decoders than the built-in formats; they follow them.
    EXPECT_GT(strings.size(), 16u);
}

TEST(FilterStrings, ExportListMatchesTheInstalledEncodersAndHasNoSvg) {
    Block block(::GetImageExportFiltersW());
    ExpectWellFormed(block.handle);
    const auto strings = FilterStringsOf(block.handle);
    EXPECT_EQ(strings, Expected(true, false));
    ASSERT_GE(strings.size(), 14u);
    EXPECT_EQ(strings[10], L"Tagged Image Format (*.tif;*.tiff)");
    EXPECT_EQ(strings[11], L"*.tif");
    for (const auto& s : strings) EXPECT_EQ(s.find(L"svg"), std::wstring::npos) << std::string(s.begin(), s.end());
}

// Takes the place of the factory creator and fails as if the imaging component were not
// registered.
HRESULT NoFactory(IWICImagingFactory** factory) {
    *factory = nullptr;
    return REGDB_E_CLASSNOTREG;
}

std::wstring Fallback(bool exportOrder) {
    // Label and pattern alternate in decoder order, so pair p sits at 2p and 2p + 1. SVG has no
    // fallback entry.
    const wchar_t* import[] = {
        L"Windows Bitmap (*.bmp)", L"*.bmp", L"Tagged Image Format (*.tif;*.tiff)", L"*.tif;*.tiff",
        L"Windows Metafile (*.wmf)", L"*.wmf", L"Portable Network Graphics (*.png)", L"*.png",
        L"JPEG File Interchange Format (*.jpg;*.jpeg)", L"*.jpg;*.jpeg", L"Graphics Interchange Format (*.gif)",
        L"*.gif", L"Windows Enhanced Metafile (*.emf)", L"*.emf"};
    // The same order as BuiltInEncoders. The strings themselves do not change, so the export
    // fallback keeps "*.tif;*.tiff" where the list built from codecs has "*.tif".
    const int exportPairs[] = {0, 2, 3, 4, 6, 1, 5};
    std::wstring text;
    for (int i = 0; i < 7; ++i) {
        const int pair = exportOrder ? exportPairs[i] : i;
        text += import[2 * pair];
        text += L'\0';
        text += import[2 * pair + 1];
        text += L'\0';
    }
    // The last pattern already ends in a NUL; this one makes the double NUL that closes the list.
    return text + L'\0';
}

TEST(FilterStrings, WithoutImagingFactoryBothListsAreTheFixedFallbacks) {
    SetFactoryCreator(NoFactory);
    Block import(::GetFilterStringsW()), exported(::GetImageExportFiltersW());
    // Reset before the first assertion, which could otherwise leave the test with the failing
    // creator still in place for later tests.
    SetFactoryCreator(nullptr);
    for (auto [block, exportOrder] : {std::pair{import.handle, false}, std::pair{exported.handle, true}}) {
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(::GlobalSize(block), 576u);
        const std::wstring expected = Fallback(exportOrder);
        ASSERT_EQ(expected.size() * 2, 576u);
        // The count is passed because the text holds NULs: 288 characters of two bytes are the 576
        // bytes checked above.
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(block), 288), expected);
    }
}

// The whole of a literal that holds NULs, its own terminator excluded.
template <std::size_t N>
std::wstring Text(const wchar_t (&literal)[N]) {
    // The length is explicit because construction from a pointer alone would stop at the first
    // NUL.
    return std::wstring(literal, N - 1);
}

// An installed codec with a name but no extension would end the double-NUL list early.
TEST(FilterStrings, EntryWithoutExtensionIsLeftOutButKeepsItsPlace) {
    CodecList list(3);
    list[0].name = L"First";
    list[0].extensions = {L".one"};
    list[0].origin = CodecOrigin::ImagingOnly;
    list[1].name = L"No extension";
    list[1].origin = CodecOrigin::ImagingOnly;
    list[2].name = L"Third";
    list[2].extensions = {L".thr", L".ee"};
    list[2].origin = CodecOrigin::ImagingOnly;
    const std::wstring import = FilterText(list, FilterMode::Import);
    // Two extensions leave the third label without a bracket on import; the export text below
    // shows its first one.
    EXPECT_EQ(import, Text(L"First (*.one)\0*.one\0Third\0*.thr;*.ee\0\0"));
    const std::wstring exported = FilterText(list, FilterMode::Export);
    EXPECT_EQ(exported, Text(L"First (*.one)\0*.one\0Third (*.thr)\0*.thr\0\0"));
    // A hidden entry is left out even though it has a name and extensions.
    list[2].origin = CodecOrigin::Hidden;
    EXPECT_EQ(FilterText(list, FilterMode::Import), Text(L"First (*.one)\0*.one\0\0"));
}

class FilterMessage : public ControlTest {};

TEST_F(FilterMessage, ListsSvgOnlyForEmfAndSvgPictures) {
    HWND control = CreateControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(::SendMessageW(control, ICM_GETEXPORTFILTERS, 0, 0), 0) << "empty control";
    ImageControl& object = ObjectOf(control);
    // Not a real picture: the format is set by hand below, and that is what the list must depend
    // on.
    const std::uint8_t bytes[] = {1, 2, 3};
    struct Case { std::uint32_t format; bool svgListed; };
    // BMP follows SVG, so an SVG entry carried over from the previous picture would be noticed.
    for (const Case c : {Case{FormatPng, false}, Case{FormatEmf, true}, Case{FormatSvg, true}, Case{FormatBmp, false}}) {
        EmptyImage(object);
        StoreSourceBytes(object.image, bytes, sizeof bytes, c.format);
        SetImageFormat(object.image, FormatKey::BuiltIn(c.format));
        // The message result is the block's handle, and the caller has to free it.
        Block block(reinterpret_cast<HGLOBAL>(::SendMessageW(control, ICM_GETEXPORTFILTERS, 0, 0)));
        ExpectWellFormed(block.handle);
        const auto strings = FilterStringsOf(block.handle);
        EXPECT_EQ(std::count(strings.begin(), strings.end(), L"Scalable Vector Graphics (*.svg)"), c.svgListed ? 1 : 0)
            << "format " << c.format;
        EXPECT_EQ(strings, Expected(true, c.svgListed)) << "format " << c.format;
    }
}

TEST_F(FilterMessage, PositionsNamePictureAndEncoder) {
    HWND control = CreateControl();
    ImageControl& object = ObjectOf(control);
    EXPECT_EQ(::SendMessageW(control, ICM_GETFILTERPOS, 0, 0), 0);
    const std::uint8_t bytes[] = {1, 2, 3};
    // The decoder position is in the low word and the encoder position in the high word: TIFF
    // gives 2 + 6 * 65536 = 393218. Both count from 1, which leaves 0 for the empty control.
    struct Case { std::uint32_t format; LRESULT positions; };
    // Decoder positions are format numbers; encoder positions export numbers, 8 for SVG.
    for (const Case c : {Case{FormatTiff, 2 | 6 << 16}, Case{FormatPng, 4 | 3 << 16}, Case{FormatEmf, 7 | 5 << 16},
                         Case{FormatSvg, 8 | 8 << 16}, Case{FormatGif, 6 | 7 << 16}}) {
        EmptyImage(object);
        // Vector pictures are stored as source bytes and raster ones as encoded bytes, so each
        // case has its data where its kind of format keeps it.
        if (IsVectorFormat(c.format)) StoreSourceBytes(object.image, bytes, sizeof bytes, c.format);
        else StoreEncodedBytes(object.image, bytes, sizeof bytes);
        SetImageFormat(object.image, FormatKey::BuiltIn(c.format));
        EXPECT_EQ(::SendMessageW(control, ICM_GETFILTERPOS, 0, 0), c.positions) << "format " << c.format;
    }
}

} // namespace
} // namespace wk::qzic::test
