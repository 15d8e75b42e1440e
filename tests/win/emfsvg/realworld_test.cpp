// Writes the real-world corpus that judges the converter on files nobody here made
// (scripts/emfsvg-corpus generates the sources): for every source NAME, the EMF NAME.emf, its
// reference NAME.ppm played by the platform (GDI, or GDI+ for EMF+ records, as the control
// draws them) and NAME.svg from qzsvggen.dll. A WMF source becomes its EMF through GDI's
// SetWinMetaFileBits first, the way clip-art EMFs are made. The scorer (score.mjs --realworld)
// compares ours and the peer converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/metafile/emf_header.h"
#include "formats/svg/svg_size.h"
#include "formats/svg/svg_start_tag.h"
#include "tests/win/emfsvg/reference_picture.h"
#include "tests/win/emfsvg/svggen_library.h"

namespace wk::qzic::test {
namespace {

const std::string Sources = QZIC_REALWORLD_SOURCES;
const std::string Corpus = QZIC_REALWORLD_CORPUS;
// References larger than this on their long side are drawn scaled down, which keeps scoring fast.
constexpr int MaxSide = 1000;

// The EMF that GDI makes of a placeable WMF: the picture box in 0.01 mm as the extent of an
// anisotropic METAFILEPICT, the records after the 22-byte placeable header.
std::vector<std::uint8_t> EmfOfWmf(const std::vector<std::uint8_t>& wmf) {
    if (wmf.size() < 40 || wmf[0] != 0xD7 || wmf[1] != 0xCD || wmf[2] != 0xC6 || wmf[3] != 0x9A) return {};
    const auto i16 = [&](std::size_t at) { return static_cast<std::int16_t>(wmf[at] | wmf[at + 1] << 8); };
    const int inch = static_cast<std::uint16_t>(i16(14));
    if (inch == 0) return {};
    const METAFILEPICT picture{MM_ANISOTROPIC, ::MulDiv(i16(10) - i16(6), 2540, inch), ::MulDiv(i16(12) - i16(8), 2540, inch), nullptr};
    HDC screen = ::GetDC(nullptr);
    HENHMETAFILE emf = ::SetWinMetaFileBits(static_cast<UINT>(wmf.size() - 22), wmf.data() + 22, screen, &picture);
    ::ReleaseDC(nullptr, screen);
    if (!emf) return {};
    std::vector<std::uint8_t> bytes = EmfBits(emf);
    ::DeleteEnhMetaFile(emf);
    return bytes;
}

// Whether the EMF deletes an object that a saved state still has selected, restores that state
// and then draws with it. Windows refuses to delete an object selected into a saved DC, so
// RESTOREDC brings it back; Wine deletes it, and its playback draws with the object selected
// before the restore. Such a playback is not the picture that Windows shows: the scorer leaves
// the file out.
bool Draws(std::uint32_t type) {
    return (type >= EMR_POLYBEZIER && type <= EMR_POLYPOLYGON) || (type >= EMR_ANGLEARC && type <= EMR_PIE) ||
           type == EMR_ARCTO || type == EMR_POLYDRAW || (type >= EMR_FILLPATH && type <= EMR_STROKEPATH) ||
           (type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16) || type == EMR_FILLRGN || type == EMR_PAINTRGN;
}

bool RestoresADeletedObject(const std::vector<std::uint8_t>& emf) {
    enum Kind : std::uint8_t { None, Pen, Brush, Font };
    constexpr std::uint32_t StockBit = 0x80000000u;
    const auto u32 = [&](std::size_t at) { return std::uint32_t(emf[at] | emf[at + 1] << 8 | emf[at + 2] << 16 | std::uint32_t(emf[at + 3]) << 24); };
    std::vector<Kind> kinds(65536, None);
    std::vector<std::array<std::uint32_t, 4>> saved; // the selection of each saved state, by kind
    std::array<std::uint32_t, 4> selected{};
    std::vector<bool> deletedWhileSaved(65536, false);
    for (std::size_t at = 0; at + 8 <= emf.size();) {
        const std::uint32_t type = u32(at), size = u32(at + 4);
        if (size < 8 || size > emf.size() - at) break;
        const std::uint32_t index = size >= 12 ? u32(at + 8) : 0;
        const std::uint32_t slot = index & 0xFFFF;
        switch (type) {
        case EMR_CREATEPEN: case EMR_EXTCREATEPEN: kinds[slot] = Pen; deletedWhileSaved[slot] = false; break;
        case EMR_CREATEBRUSHINDIRECT: case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEMONOBRUSH:
            kinds[slot] = Brush, deletedWhileSaved[slot] = false;
            break;
        case EMR_EXTCREATEFONTINDIRECTW: kinds[slot] = Font; deletedWhileSaved[slot] = false; break;
        case EMR_SELECTOBJECT:
            if (!(index & StockBit) && kinds[slot] != None) selected[kinds[slot]] = index;
            else if (index & StockBit) {
                const std::uint32_t stock = index & ~StockBit;
                selected[stock <= 5 || stock == 18 ? Brush : (stock >= 6 && stock <= 8) || stock == 19 ? Pen : Font] = index;
            }
            break;
        case EMR_DELETEOBJECT:
            for (const auto& state : saved)
                for (const std::uint32_t held : state)
                    if (held == index && !(index & StockBit)) deletedWhileSaved[slot] = true;
            break;
        case EMR_SAVEDC: saved.push_back(selected); break;
        case EMR_RESTOREDC: {
            const std::int32_t n = static_cast<std::int32_t>(index);
            if (n >= 0 || std::size_t(-std::int64_t{n}) > saved.size()) break;
            selected = saved[saved.size() + n];
            saved.resize(saved.size() + n);
            break;
        }
        default:
            if (Draws(type))
                for (const std::uint32_t held : selected)
                    if (!(held & StockBit) && held && deletedWhileSaved[held & 0xFFFF]) return true;
            break;
        }
        at += size;
    }
    return false;
}

// The platform's playback of the EMF into w × h pixels.
void Play(const std::vector<std::uint8_t>& bytes, bool plus, const ReferencePicture& reference) {
    HENHMETAFILE emf = ::SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    if (plus) {
        const GdiPlusSession session;
        Gdiplus::Metafile metafile(emf, TRUE); // deletes the handle
        Gdiplus::Graphics g(reference.dc());
        g.DrawImage(&metafile, Gdiplus::Rect(0, 0, reference.width(), reference.height()));
    } else {
        const RECT target{0, 0, reference.width(), reference.height()};
        ::PlayEnhMetaFile(reference.dc(), emf, &target);
        ::DeleteEnhMetaFile(emf);
    }
}

void WriteCase(const std::filesystem::path& source) {
    const std::string file = source.filename().string();
    SCOPED_TRACE(file);
    std::vector<std::uint8_t> bytes = ReadBytes(source.string());
    if (source.extension() == ".wmf") bytes = EmfOfWmf(bytes);
    const auto size = AnalyseEmfSize(bytes);
    ASSERT_TRUE(size) << "no EMF";
    const std::string name = Corpus + "/" + source.stem().string();
    WriteBytes(name + ".emf", bytes.data(), bytes.size());

    const SvgSize pixels = EmfPixelSize(bytes);
    ASSERT_GT(pixels.width, 0);
    ASSERT_GT(pixels.height, 0);
    const double scale = std::min(1.0, double(MaxSide) / std::max(pixels.width, pixels.height));
    const ReferencePicture reference(std::max(1, int(pixels.width * scale)), std::max(1, int(pixels.height * scale)));
    Play(bytes, size->hasEmfPlus, reference);
    reference.Write(name + ".ppm");
    const std::string note = name + ".untrusted";
    if (RestoresADeletedObject(bytes)) WriteBytes(note, "restores a deleted object", 25);
    else std::filesystem::remove(note);

    const std::string svg = SvggenLibrary::Get().ConvertUtf8(bytes, 27);
    const std::span text(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
    ASSERT_TRUE(IsSvgDocument(text)) << svg.substr(0, 200);
    const SvgSize measured = MeasureSvgDocument(text);
    EXPECT_EQ(measured.width, pixels.width);
    EXPECT_EQ(measured.height, pixels.height);
    WriteBytes(name + ".svg", svg.data(), svg.size());
}

TEST(RealWorldCorpus, WritesEveryFile) {
    ASSERT_TRUE(SvggenLibrary::Get()) << "qzsvggen.dll next to the test";
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(Sources))
        if (entry.path().extension() == ".emf" || entry.path().extension() == ".wmf") sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    ASSERT_GE(sources.size(), 50u) << "scripts/emfsvg-corpus writes the sources into " << Sources;
    std::filesystem::create_directories(Corpus);
    for (const auto& source : sources) WriteCase(source);
}

} // namespace
} // namespace wk::qzic::test
