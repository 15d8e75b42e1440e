// Decoding speed of the TIFF engine against libtiff, both from memory to a 24-bit raster.
// Files are generated at start with libtiff's encoders: an A4 page at 300 dpi (2480 x 3508,
// text-like) in Group 4 and in Group 3 2D, and a 2000 x 1500 RGB photo (smooth with noise) in
// LZW with Predictor 2 and in PackBits. libtiff runs two ways: TIFFReadRGBAImage, and strip
// reading plus a conversion to 24-bit BGR; both are reported. For Group 4 the decoding alone is
// compared as well.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <sys/mman.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "formats/tiff/tiff_decoder.h"

namespace {

namespace tiff = wk::qzic::tiff;

// --- libtiff on a memory buffer -------------------------------------------------------------

struct Memory {
    std::vector<std::uint8_t> bytes;
    // One position serves both reads and writes, as with a file descriptor; MemRead, MemWrite and
    // MemSeek all move it.
    toff_t pos = 0;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    // Clamping pos to the size keeps the unsigned subtraction from wrapping, so a read past the
    // end returns 0 bytes. With 100 bytes and pos 90, a request for 20 returns 10; with pos 120 it
    // returns 0.
    const auto avail = static_cast<tmsize_t>(m->bytes.size() - std::min<toff_t>(m->pos, m->bytes.size()));
    n = std::min(n, avail);
    std::memcpy(buf, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
    m->pos += static_cast<toff_t>(n);
    return n;
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    // The vector grows only when a write passes its end. libtiff also seeks back to fill in
    // offsets it has already written, and those writes must overwrite in place. If a seek went
    // past the end, resize fills the gap with zeros.
    if (m->pos + static_cast<toff_t>(n) > m->bytes.size()) m->bytes.resize(m->pos + static_cast<toff_t>(n));
    std::memcpy(m->bytes.data() + m->pos, buf, static_cast<std::size_t>(n));
    m->pos += static_cast<toff_t>(n);
    return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    // toff_t is unsigned, so a negative offset arrives as a huge value; adding it to pos or to the
    // size wraps around to the right position.
    if (whence == SEEK_CUR) off += m->pos;
    else if (whence == SEEK_END) off += m->bytes.size();
    return m->pos = off;
}
// Nothing to release: the bytes belong to the Memory, and Encode still needs them after TIFFClose.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<Memory*>(h)->bytes.size(); }
int MemMap(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<Memory*>(h);
    *base = m->bytes.data();
    *size = m->bytes.size();
    return 1;
}
void MemUnmap(thandle_t, void*, toff_t) {}

TIFF* OpenMemory(Memory& m, const char* mode) {
    // Rewinding lets one Memory be opened again on each iteration of a benchmark. The TIFF handle
    // keeps the address of m, so m must stay in place until TIFFClose.
    m.pos = 0;
    return TIFFClientOpen("memory", mode, &m, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
}

// --- generated files ------------------------------------------------------------------------

struct Sample {
    std::uint32_t width, height;
    // The complete encoded TIFF; empty marks a sample that could not be loaded, which Register
    // leaves out.
    std::vector<std::uint8_t> file;
};

// A typed page at 300 dpi: lines of words made of 5 x 7 glyphs scaled to 25 x 35 pixels.
std::vector<std::uint8_t> TextPage(std::uint32_t w, std::uint32_t h) {
    const std::uint32_t rowBytes = (w + 7) / 8;
    std::vector<std::uint8_t> bits(std::size_t{rowBytes} * h, 0);
    // A fixed seed gives a build the same page on each run, so that timings can be compared
    // between runs.
    std::mt19937 rng(42);
    std::array<std::uint64_t, 64> glyphs;
    // Cell (cx, cy) is bit cy * 5 + cx, so 0x1F fills the whole top row and no glyph comes out
    // blank.
    for (auto& g : glyphs) g = ((rng() | std::uint64_t{rng()} << 32) & rng()) | 0x1F; // about 3 of 8 cells
    // The leftmost pixel is the highest bit of its byte, and 1 is black: x = 10 sets 0x20 in the
    // second byte of the row.
    auto black = [&](std::uint32_t x, std::uint32_t y) { bits[y * rowBytes + x / 8] |= 0x80 >> (x % 8); };
    constexpr std::uint32_t kScale = 5, kMargin = 200;
    // A line of text is 35 pixels high and starts 60 below the last, which leaves 25 white rows
    // between. The margins are subtracted in unsigned arithmetic, so both sides of the page must
    // be larger than kMargin.
    for (std::uint32_t line = kMargin; line + 7 * kScale < h - kMargin; line += 60) {
        std::uint32_t x = kMargin;
        for (;;) {
            const std::uint32_t letters = 2 + rng() % 8;
            // A letter takes 30 pixels, 25 of glyph and 5 of gap. The first word that does not fit
            // ends the line: at w = 2480 the limit is 2280, so five letters fit from x = 2120
            // (2270) but not from 2150 (2300).
            if (x + letters * 30 >= w - kMargin) break;
            for (std::uint32_t l = 0; l < letters; ++l, x += 30) {
                const std::uint64_t g = glyphs[rng() % glyphs.size()];
                for (std::uint32_t cy = 0; cy < 7; ++cy)
                    for (std::uint32_t cx = 0; cx < 5; ++cx)
                        if ((g >> (cy * 5 + cx)) & 1)
                            for (std::uint32_t y = 0; y < kScale; ++y)
                                for (std::uint32_t dx = 0; dx < kScale; ++dx) black(x + cx * kScale + dx, line + cy * kScale + y);
            }
            // One letter's width is skipped between words, which makes 35 white pixels together
            // with the gap after the last letter.
            x += 30;
        }
    }
    return bits;
}

std::vector<std::uint8_t> Photo(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
    std::mt19937 rng(7);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Red rises from left to right, green from top to bottom and blue along the diagonal.
            // The integer division stays below 255: at w = 2000 the last column gives 1999 * 255 /
            // 2000 = 254.
            const int base[3] = {static_cast<int>(x * 255 / w), static_cast<int>(y * 255 / h),
                                 static_cast<int>((x + y) * 255 / (w + h))};
            // Each channel gets its own noise from -4 to 4. The clamp matters at the dark and
            // bright ends, where 0 - 4 would otherwise wrap to 252 in a byte.
            for (int c = 0; c < 3; ++c)
                rgb[(std::size_t{y} * w + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::clamp(base[c] + static_cast<int>(rng() % 9) - 4, 0, 255));
        }
    return rgb;
}

// Takes rows packed without padding: (w + 7) / 8 bytes for bilevel, w * 3 for RGB. t4Options
// matters only for Group 3, and predictor 1 means none.
Sample Encode(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& pixels, bool bilevel,
              std::uint16_t compression, std::uint32_t t4Options = 0, std::uint16_t predictor = 1) {
    Memory m;
    TIFF* t = OpenMemory(m, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
    // Min-is-white matches TextPage, where a set bit is black.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // The Group 3 options and the predictor are tags of their codecs, which libtiff knows only
    // once the compression is set, so these lines must follow it.
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, t4Options);
    if (predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
    // 0 asks libtiff for its own strip height. It derives that from the bytes in a row, so the
    // width, bits and samples must be set before.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    const std::size_t rowBytes = bilevel ? (w + 7) / 8 : std::size_t{w} * 3;
    // Rows go through a copy because libtiff's horizontal predictor may difference the caller's
    // buffer in place, and the same pixels are encoded more than once.
    std::vector<std::uint8_t> row(rowBytes);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::memcpy(row.data(), pixels.data() + y * rowBytes, rowBytes);
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    // Closing flushes the last strip and writes the directory through MemWrite, so the bytes are a
    // whole file only after this call and must not be moved out earlier.
    TIFFClose(t);
    return {w, h, std::move(m.bytes)};
}

const Sample& Page(bool group4) {
    // The statics are built on the first call and live until exit, so the returned references stay
    // valid and encoding happens once. The first call comes from Register, outside the timed
    // loops.
    static const std::vector<std::uint8_t> page = TextPage(2480, 3508);
    static const Sample g4 = Encode(2480, 3508, page, true, COMPRESSION_CCITTFAX4);
    static const Sample g3 = Encode(2480, 3508, page, true, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING);
    return group4 ? g4 : g3;
}

const Sample& PhotoFile(bool lzw) {
    static const std::vector<std::uint8_t> photo = Photo(2000, 1500);
    // The 0 only fills the place of the Group 3 options, to reach the predictor argument.
    static const Sample l = Encode(2000, 1500, photo, false, COMPRESSION_LZW, 0, PREDICTOR_HORIZONTAL);
    static const Sample p = Encode(2000, 1500, photo, false, COMPRESSION_PACKBITS);
    return lzw ? l : p;
}

// A real page: goexif's sample (golang-github-rwcarlsen-goexif-dev), a 200-dpi fax of 1728 x 2376
// stored in Group 4 with FillOrder 2 by the program that made it; for Group 3 2D its pixels are
// encoded again. Empty when the package is missing.
const Sample& RealFax(bool group4) {
    static const Sample g4 = [] {
        Sample s{0, 0, {}};
        std::FILE* f = std::fopen("/usr/share/gocode/src/github.com/rwcarlsen/goexif/tiff/sample1.tif", "rb");
        if (f == nullptr) return s;
        for (int c; (c = std::fgetc(f)) != EOF;) s.file.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
        Memory m{s.file};
        // In libtiff's mode string the m turns memory mapping off, so the file is read through
        // MemRead.
        TIFF* t = OpenMemory(m, "rm");
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &s.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &s.height);
        TIFFClose(t);
        return s;
    }();
    // Must come after g4, which it reads: statics are initialized in the order in which control
    // reaches them. A missing file passes on as an empty sample.
    static const Sample g3 = [] {
        if (g4.file.empty()) return Sample{0, 0, {}};
        Memory m{g4.file};
        TIFF* t = OpenMemory(m, "rm");
        const std::size_t rowBytes = (g4.width + 7) / 8;
        std::vector<std::uint8_t> bits(rowBytes * g4.height);
        // Rows are read from the top down, since compressed strips decode in sequence, and are
        // packed at the (w + 7) / 8 bytes that Encode expects.
        for (std::uint32_t y = 0; y < g4.height; ++y) TIFFReadScanline(t, &bits[y * rowBytes], y, 0);
        TIFFClose(t);
        return Encode(g4.width, g4.height, bits, true, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING);
    }();
    return group4 ? g4 : g3;
}

// --- the three decoders ---------------------------------------------------------------------

void Ours(benchmark::State& state, const Sample& s) {
    // A copy of its own, so that the shared static sample stays as it was encoded.
    std::vector<std::uint8_t> file = s.file;
    // Allocated once before the loop, so its memory is already in place while decoding is timed;
    // OursFresh measures the other case.
    std::vector<std::uint8_t> raster(tiff::BgrStride(s.width) * s.height);
    for (auto _ : state) {
        tiff::ImageInfo info;
        const auto r = tiff::DecodeTiff(file, info, [&](std::uint32_t, std::uint32_t, std::size_t) { return raster.data(); });
        if (r != tiff::Result::Ok) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(raster.data());
    }
    // Items are pixels. iterations() is 64 bits wide and comes first, so the product does not
    // wrap: 500 rounds of 2480 x 3508 already exceed 32 bits.
    state.SetItemsProcessed(state.iterations() * s.width * s.height);
}

// As the control decodes: into a fresh mapping each time (as a new DIB section is), whose pages
// the system supplies zeroed on first touch.
void OursFresh(benchmark::State& state, const Sample& s) {
    std::vector<std::uint8_t> file = s.file;
    const std::size_t bytes = tiff::BgrStride(s.width) * s.height;
    for (auto _ : state) {
        // Mapping and unmapping stay inside the timed loop on purpose: the page faults on first
        // touch are part of what is measured.
        void* raster = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raster == MAP_FAILED) {
            state.SkipWithError("no memory");
            // SkipWithError does not leave the loop body by itself; without the break the decoder
            // would write through MAP_FAILED.
            break;
        }
        tiff::ImageInfo info;
        const auto r = tiff::DecodeTiff(file, info, [&](std::uint32_t, std::uint32_t, std::size_t) {
            return static_cast<std::uint8_t*>(raster);
        });
        if (r != tiff::Result::Ok) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(raster);
        munmap(raster, bytes);
    }
    state.SetItemsProcessed(state.iterations() * s.width * s.height);
}

void LibtiffRgba(benchmark::State& state, const Sample& s) {
    Memory m{s.file};
    std::vector<std::uint32_t> rgba(std::size_t{s.width} * s.height);
    for (auto _ : state) {
        TIFF* t = OpenMemory(m, "rm");
        // Top-left orientation gives rows from the top down, where the plain TIFFReadRGBAImage
        // starts at the bottom. The final 0 tells libtiff not to stop at the first decoding error.
        if (!TIFFReadRGBAImageOriented(t, s.width, s.height, rgba.data(), ORIENTATION_TOPLEFT, 0))
            state.SkipWithError("libtiff failed");
        TIFFClose(t);
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(state.iterations() * s.width * s.height);
}

// Strip by strip with TIFFReadEncodedStrip, each converted to 24-bit BGR rows as the control
// stores them (bilevel through eight-pixel patterns, RGB by swapping to BGR).
void LibtiffStrips(benchmark::State& state, const Sample& s, bool bilevel) {
    Memory m{s.file};
    const std::size_t stride = tiff::BgrStride(s.width);
    std::vector<std::uint8_t> raster(stride * s.height);
    // One entry of 24 bytes (eight BGR pixels) for each byte value, with a set bit black: 0x80
    // gives three 0 bytes and then 21 of 255. The table is built before timing starts.
    std::array<std::uint8_t, 256 * 24> patterns{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i) std::memset(&patterns[b * 24 + i * 3], (b >> (7 - i)) & 1 ? 0 : 255, 3);
    for (auto _ : state) {
        TIFF* t = OpenMemory(m, "rm");
        std::uint32_t rowsPerStrip = 0;
        // The defaulted form also covers a file without the tag, whose default means that one
        // strip holds the whole image.
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(t)));
        const std::size_t rowBytes = bilevel ? (s.width + 7) / 8 : std::size_t{s.width} * 3;
        for (tstrip_t i = 0; i < TIFFNumberOfStrips(t); ++i) {
            if (TIFFReadEncodedStrip(t, i, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
                state.SkipWithError("libtiff failed");
            // The last strip may be short: with 100 rows per strip and a height of 3508, strip 35
            // starts at row 3500 and has 8 rows. Without the min, the copy would run past the
            // raster.
            const std::uint32_t first = i * rowsPerStrip, rows = std::min(rowsPerStrip, s.height - first);
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint8_t* in = strip.data() + r * rowBytes;
                std::uint8_t* out = raster.data() + (first + r) * stride;
                // Whole input bytes are expanded, so the width has to be a multiple of 8, as 2480
                // (310 bytes) and 1728 (216 bytes) are.
                if (bilevel) {
                    for (std::uint32_t b = 0; b < s.width / 8; ++b) std::memcpy(out + 24 * b, &patterns[in[b] * 24u], 24);
                } else {
                    for (std::uint32_t x = 0; x < s.width; ++x) {
                        out[3 * x] = in[3 * x + 2];
                        out[3 * x + 1] = in[3 * x + 1];
                        out[3 * x + 2] = in[3 * x];
                    }
                }
            }
        }
        TIFFClose(t);
        benchmark::DoNotOptimize(raster.data());
    }
    state.SetItemsProcessed(state.iterations() * s.width * s.height);
}

// Decoding alone, without the 24-bit raster: ours measures a copy of the file whose ImageLength
// reads 0, so that the strips are decoded over a single row to count them; libtiff decodes each
// strip into one strip buffer.
std::vector<std::uint8_t> WithoutHeight(const Sample& s) {
    std::vector<std::uint8_t> file = s.file;
    Memory m{file};
    TIFF* t = OpenMemory(m, "rm");
    // The offset of the first directory: a 2-byte entry count, then entries of 12 bytes each
    // holding tag, type, count and, from byte 8, the value.
    const toff_t ifd = TIFFCurrentDirOffset(t);
    TIFFClose(t);
    std::uint16_t count;
    // Copying the count as it stands works because libtiff, opened with plain "w", writes in the
    // byte order of the machine.
    std::memcpy(&count, &file[ifd], 2);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t* e = &file[ifd + 2 + 12 * i];
        // 257 is 0x0101, ImageLength. Clearing all four value bytes works whether the height is
        // stored as a 16-bit or a 32-bit number.
        if (e[0] == 1 && e[1] == 1) std::memset(e + 8, 0, 4); // tag 257, little-endian
    }
    return file;
}

void OursDecodeOnly(benchmark::State& state, const Sample& s) {
    const std::vector<std::uint8_t> original = WithoutHeight(s);
    std::vector<std::uint8_t> file;
    for (auto _ : state) {
        // The copy is kept out of the timing but is needed in each round: with the height already
        // filled in, later rounds would have no rows to count.
        state.PauseTiming();
        file = original; // measuring writes the height back
        state.ResumeTiming();
        tiff::ImageInfo info;
        // Comparing the height proves that the strips were really decoded to their end: for the A4
        // page the count must come to 3508.
        if (tiff::ReadTiffInfo(file, info) != tiff::Result::Ok || info.height != s.height)
            state.SkipWithError("measure failed");
    }
    state.SetItemsProcessed(state.iterations() * s.width * s.height);
}

void LibtiffDecodeOnly(benchmark::State& state, const Sample& s) {
    Memory m{s.file};
    for (auto _ : state) {
        TIFF* t = OpenMemory(m, "rm");
        // Sized for a full strip and reused for each one, so every strip overwrites the one before
        // and no raster is filled.
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(t)));
        for (tstrip_t i = 0; i < TIFFNumberOfStrips(t); ++i)
            if (TIFFReadEncodedStrip(t, i, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
                state.SkipWithError("libtiff failed");
        TIFFClose(t);
    }
    state.SetItemsProcessed(state.iterations() * s.width * s.height);
}

void Register(const std::string& name, const Sample& (*sample)(bool), bool which, bool bilevel) {
    // This call also builds the sample before any benchmark runs, which keeps encoding out of the
    // timings.
    if (sample(which).file.empty()) return;
    // The lambdas run later, from RunAndReport, when this function has returned; they capture by
    // value so that they hold no reference to its parameters.
    benchmark::RegisterBenchmark((name + "/ours").c_str(), [=](benchmark::State& st) { Ours(st, sample(which)); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "-fresh-memory/ours").c_str(),
                                 [=](benchmark::State& st) { OursFresh(st, sample(which)); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/libtiff-rgba").c_str(),
                                 [=](benchmark::State& st) { LibtiffRgba(st, sample(which)); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/libtiff-strips").c_str(),
                                 [=](benchmark::State& st) { LibtiffStrips(st, sample(which), bilevel); })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    // Silences only libtiff's warnings, which would otherwise go to stderr during the timed loops;
    // its errors are still printed.
    TIFFSetWarningHandler(nullptr);
    Register("a4-300dpi-g4", Page, true, true);
    // Uses the page that the Register call above has already built, so neither of these two
    // benchmarks pays for encoding it.
    benchmark::RegisterBenchmark("a4-300dpi-g4-decode-only/ours", [](benchmark::State& st) { OursDecodeOnly(st, Page(true)); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("a4-300dpi-g4-decode-only/libtiff-strips",
                                 [](benchmark::State& st) { LibtiffDecodeOnly(st, Page(true)); })
        ->Unit(benchmark::kMillisecond);
    Register("a4-300dpi-g3-2d", Page, false, true);
    Register("fax-200dpi-real-g4", RealFax, true, true);
    Register("fax-200dpi-real-g3-2d", RealFax, false, true);
    // The first flag picks the encoding within the sample function (here LZW rather than
    // PackBits); the second tells LibtiffStrips whether to expand bits or swap RGB.
    Register("photo-2000x1500-lzw-predictor", PhotoFile, true, false);
    Register("photo-2000x1500-packbits", PhotoFile, false, false);
    // Until here the benchmarks are only registered; this call runs them, and its result is the
    // exit code.
    return wk::qzic::bench::RunAndReport(argc, argv);
}
