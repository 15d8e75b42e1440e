// SVG rendering speed against resvg: every fifth document of the oracle corpus, or every document
// of the list given (bench/svg/text-files.txt: text-heavy files), at the size the oracle test
// renders it (the control's size, the longer side at most 256 pixels). Both sides
// render an already parsed document (resvg's fonts loaded, ours through the native shaper; resvg
// lays its text out while it parses, ours lays it out on every render) again and again for at least 200 ms; N is renders per second. One line per file, then
// the file with the median ratio as svg-render/median.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "formats/svg/svg_size.h"
#include "tools/svg-native/native_services.h"

namespace {

using namespace wk::qzic;
using Clock = std::chrono::steady_clock;

// path is the key that matches resvg's results to a job; name is only for printing. Both rates are
// renders per second, and 0 means there is no figure.
struct Job {
    std::string path, name;
    int width = 0, height = 0;
    double ours = 0, peer = 0;
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double TimeOurs(const std::vector<std::uint8_t>& bytes, int width, int height, svg::RenderServices& services) {
    const std::optional<svg::SvgDocument> doc = svg::ParseSvgDocument(bytes);
    if (!doc) return 0;
    const SvgSize size = MeasureSvgDocument(bytes);
    auto once = [&] {
        svg::Canvas canvas(width, height);
        svg::RenderDocument(*doc, size.ViewportWidth(width), size.ViewportHeight(height), canvas, services);
        return canvas.pixels[0];
    };
    once();
    int runs = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (runs < 3 || elapsed < 0.2) {
        volatile std::uint8_t sink = once();
        (void)sink;
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return runs / elapsed;
}

} // namespace

int main(int argc, char** argv) {
    std::ifstream list(argc > 1 ? argv[1] : QZIC_SVG_CORPUS);
    const int step = argc > 1 ? 1 : 5;
    std::vector<Job> jobs;
    int index = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (index++ % step) continue;
        Job job;
        job.path = line[0] == '/' ? line : std::string(QZIC_SOURCE_DIR) + "/" + line;
        job.name = job.path.substr(job.path.find_last_of('/') + 1);
        const std::vector<std::uint8_t> bytes = Read(job.path);
        const SvgSize size = MeasureSvgDocument(bytes);
        const double scale = std::min(1.0, 256.0 / std::max({size.width, size.height, 1}));
        job.width = std::max(1, static_cast<int>(size.width * scale + 0.5));
        job.height = std::max(1, static_cast<int>(size.height * scale + 0.5));
        jobs.push_back(job);
    }
    // resvg's figures, from one node process; where resvg aborts on a file, that file has no
    // figure and a new process goes on behind it.
    std::map<std::string, double> peer;
    for (std::size_t next = 0; next < jobs.size();) {
        std::string input;
        for (std::size_t i = next; i < jobs.size(); ++i) input += jobs[i].path + "\t" + std::to_string(jobs[i].width) + "\n";
        const std::string script = std::string(QZIC_SOURCE_DIR) + "/tests/oracles/resvg_bench.mjs";
        const std::string tmp = "/tmp/qzic-bench-svg-jobs.txt";
        std::ofstream(tmp) << input;
        if (FILE* pipe = ::popen(("cd " + std::string(QZIC_SOURCE_DIR) + "/tests/oracles && node " + script + " < " + tmp).c_str(), "r")) {
            std::array<char, 4096> buffer;
            while (std::fgets(buffer.data(), buffer.size(), pipe)) {
                std::string l(buffer.data());
                const std::size_t tab = l.find('\t');
                if (tab != std::string::npos) peer[l.substr(0, tab)] = std::atof(l.c_str() + tab + 1);
            }
            ::pclose(pipe);
        }
        while (next < jobs.size() && peer.count(jobs[next].path)) ++next;
        ++next; // the file resvg aborted on, or past the end
    }
    svg::native::HarfBuzzShaper shaper;
    svg::native::StbImages images;
    svg::RenderServices services;
    services.shaper = &shaper;
    services.images = &images;
    std::vector<Job*> compared;
    for (Job& j : jobs) {
        j.ours = TimeOurs(Read(j.path), j.width, j.height, services);
        j.peer = peer[j.path];
        if (j.ours > 0 && j.peer > 0) {
            std::printf("bench svg-render/%s ours=%.1f peer=resvg:%.1f ratio=%.2f\n", j.name.c_str(), j.ours, j.peer, j.ours / j.peer);
            compared.push_back(&j);
        }
    }
    if (compared.empty()) return 1;
    std::sort(compared.begin(), compared.end(), [](const Job* a, const Job* b) { return a->ours / a->peer < b->ours / b->peer; });
    const Job& median = *compared[compared.size() / 2];
    std::printf("bench svg-render/median(%s) ours=%.1f peer=resvg:%.1f ratio=%.2f\n", median.name.c_str(), median.ours,
                median.peer, median.ours / median.peer);
    return 0;
}
