// EMF to SVG speed on a large metafile: 40,000 records of a map-like drawing (brushes and pens
// made and selected, rectangles, ellipses, 16-bit polylines and polygons, line segments, text),
// converted by ours and by libemf2svg (the library behind emf2svg-conv, with EMF+ handling on)
// in this process, and by the two commands, ic-emf2svg and emf2svg-conv -p, from file to file.
// Units: thousands of EMF records per second.
#include <benchmark/benchmark.h>

#include <emf2svg.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "formats/emfsvg/emf_to_svg.h"
#include "tests/native/emfsvg/emf_builder.h"

namespace {

using wk::qzic::test::EmfBuilder;
using wk::qzic::test::Pair;

struct Large {
    std::vector<std::uint8_t> bytes;
    std::int64_t records = 0;
};

// Built on the first call and shared by every benchmark here; callers fetch it before their timed
// loop, so the building is not measured.
const Large& LargeEmf() {
    static const Large large = [] {
        EmfBuilder emf(2000, 1500, 8);
        std::int64_t n = 0;
        // A font for the labels: LOGFONTW with "Arial".
        std::vector<std::uint8_t> font(4 + 92, 0);
        // The record's data starts with the object index, 3, and the LOGFONTW follows at byte 4,
        // its height first and its face name 28 bytes in. Copying sizeof face takes the
        // terminating zero along.
        font[0] = 3;
        const std::int32_t height = -11;
        std::memcpy(&font[4], &height, 4);
        const char16_t face[] = u"Arial";
        std::memcpy(&font[4 + 28], face, sizeof face);
        emf.RecordBytes(82, font).Record(37, {3}).Record(18, {1});
        n += 3;
        // A round emits 13 records, which must match the n += 13 at its end. From 3, the loop
        // stops after 3077 rounds at n = 40004.
        for (int i = 0; n < 40000; ++i) {
            const std::int16_t x = static_cast<std::int16_t>(i * 37 % 1900), y = static_cast<std::int16_t>(i * 53 % 1400);
            // Brush 1 and pen 2 are created and selected here and deleted at the end of the round,
            // so the next round can use the same indexes again; the font stays at 3. The unsigned
            // multiplications wrap, and the mask keeps 24 bits for a colour.
            emf.Record(39, {1, 0, std::uint32_t(i * 2654435761u) & 0xFFFFFF, 0}).Record(37, {1});
            emf.Record(38, {2, 0, 1, 0, std::uint32_t(i * 40503u) & 0xFFFFFF}).Record(37, {2});
            emf.Record(43, {std::uint32_t(x), std::uint32_t(y), std::uint32_t(x + 40), std::uint32_t(y + 25)});
            emf.Record(42, {std::uint32_t(x + 50), std::uint32_t(y), std::uint32_t(x + 80), std::uint32_t(y + 30)});
            emf.Record(87, {0, 0, 0, 0, 4, Pair(x, y), Pair(x + 10, y + 40), Pair(x + 30, y + 20), Pair(x + 60, y + 45)});
            emf.Record(86, {0, 0, 0, 0, 3, Pair(x, y + 50), Pair(x + 20, y + 90), Pair(x + 40, y + 50)});
            emf.Record(27, {std::uint32_t(x), std::uint32_t(y + 100)}).Record(54, {std::uint32_t(x + 90), std::uint32_t(y + 100)});
            // Offsets count from the start of the record: 8 bytes of type and size plus 17 values
            // of 4 bytes put the string at 76. Its four UTF-16 units, "Map1", packed two to a
            // value, take 8 bytes, so the four advances of 6 start at 84.
            emf.Record(84, {0, 0, 0, 0, 1, 0, 0, std::uint32_t(x), std::uint32_t(y + 110), 4, 76, 0, 0, 0, 0, 0, 84,
                            'M' | 'a' << 16, 'p' | '1' << 16, 6, 6, 6, 6});
            emf.Record(40, {1}).Record(40, {2});
            n += 13;
        }
        Large out;
        out.bytes = emf.Finish();
        // The 2 stands for the header and end-of-file records that an EMF has besides those
        // counted in n.
        out.records = n + 2;
        return out;
    }();
    return large;
}

void ConvertOurs(benchmark::State& state) {
    const Large& emf = LargeEmf();
    for (auto _ : state) benchmark::DoNotOptimize(wk::qzic::emfsvg::ConvertEmfToSvg(emf.bytes).svg.size());
    state.SetItemsProcessed(state.iterations() * emf.records);
}

void ConvertLibemf2svg(benchmark::State& state) {
    const Large& emf = LargeEmf();
    // emf2svg takes a non-const char pointer, so it gets a copy, made once outside the timed loop.
    std::vector<char> bytes(emf.bytes.begin(), emf.bytes.end());
    for (auto _ : state) {
        generatorOptions options{};
        options.svgDelimiter = true;
        options.emfplus = true;
        char* out = nullptr;
        std::size_t length = 0;
        emf2svg(bytes.data(), bytes.size(), &out, &length, &options);
        benchmark::DoNotOptimize(length);
        // The caller owns the output buffer; without this each iteration would leave a whole SVG
        // in memory.
        std::free(out);
    }
    state.SetItemsProcessed(state.iterations() * emf.records);
}

// The large EMF as a file, and a command run on it.
const std::string& LargeEmfFile() {
    // Written once. The stream is closed when the lambda returns, so the file is complete before a
    // command opens it.
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "qzic-bench-large.emf").string();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(LargeEmf().bytes.data()), static_cast<std::streamsize>(LargeEmf().bytes.size()));
        return file;
    }();
    return path;
}

// Times the whole command, with shell and process start and file reading and writing, so its
// figures don't compare with the in-process ones.
void RunCommand(benchmark::State& state, const std::string& command) {
    const std::string line = command + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(line.c_str()) != 0) state.SkipWithError("the command failed");
    state.SetItemsProcessed(state.iterations() * LargeEmf().records);
}

void CommandOurs(benchmark::State& state) {
    RunCommand(state, std::string(QZIC_IC_EMF2SVG) + " " + LargeEmfFile() + " " + LargeEmfFile() + ".ours.svg");
}
void CommandEmf2svg(benchmark::State& state) {
    RunCommand(state, "emf2svg-conv -p -i " + LargeEmfFile() + " -o " + LargeEmfFile() + ".emf2svg.svg");
}

BENCHMARK(ConvertOurs)->Name("emf-large-40k-records/ours")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ConvertLibemf2svg)->Name("emf-large-40k-records/emf2svg")->Unit(benchmark::kMillisecond)->MinTime(1.0);
// The work happens in a child process, whose CPU time is not this one's, so the rate has to come
// from wall-clock time.
BENCHMARK(CommandOurs)->Name("emf-large-40k-records-command/ours")->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(CommandEmf2svg)->Name("emf-large-40k-records-command/emf2svg-conv")->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return wk::qzic::bench::RunAndReport(argc, argv, 1e3); }
