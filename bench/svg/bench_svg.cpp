// SVG sizing speed. "svg-size": a generated 200 KB drawing (an A4 page of small shapes) sized
// from its start tag by the control, and by libxml2 parsing the document and reading the root
// element's width, height and viewBox. "viewbox-numbers": the numbers of viewBox values by the
// control's matcher and by std::regex with the same ECMAScript pattern. Units: MB of input/s.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "formats/svg/svg_size.h"

namespace {

// Squares sit 11 units apart in rows of 70, so x ends at 759, inside the viewBox: shape 71 is at
// (11, 11). The fill is always six decimal digits, which is also a valid hex colour.
std::string Drawing() {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" "
                      "viewBox=\"0 0 793.7 1122.5\" stroke-width=\"0.5\">\n";
    for (int i = 0; svg.size() < 200'000; ++i) {
        svg += "  <rect x=\"" + std::to_string(i % 70 * 11) + "\" y=\"" + std::to_string(i / 70 * 11) +
               "\" width=\"9\" height=\"9\" fill=\"#" + std::to_string(100000 + i % 900000) + "\"/>\n";
    }
    return svg + "</svg>\n";
}

const std::string& Document() {
    static const std::string document = Drawing();
    return document;
}

void SizeOurs(benchmark::State& state) {
    const std::string& doc = Document();
    // A view of the static document, not a copy, so it stays valid for the whole benchmark.
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size());
    for (auto _ : state) benchmark::DoNotOptimize(wk::qzic::MeasureSvgDocument(bytes));
    // Items are bytes of input, which the default divisor of 1e6 turns into MB per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// xmlGetProp returns a copy that the caller frees, or null when the attribute is missing, which
// counts as 0. strtof stops at the first character that is not part of the number, so "210mm"
// gives 210 and the viewBox only its first number, 0.
float Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    const float number = value ? std::strtof(reinterpret_cast<const char*>(value), nullptr) : 0.0f;
    xmlFree(value);
    return number;
}

void SizeLibxml2(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        // Parsing builds the whole tree, and freeing it is timed as well; NONET keeps the parser
        // off the network.
        xmlDoc* parsed = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlNode* root = xmlDocGetRootElement(parsed);
        benchmark::DoNotOptimize(Attribute(root, "width") + Attribute(root, "height") + Attribute(root, "viewBox"));
        xmlFreeDoc(parsed);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// For i = 8 the value is "1 -8.25 308,1.5e3px", so the set covers signs, fractions, both
// separators, exponents and a unit suffix.
const std::vector<std::string>& ViewBoxes() {
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 1000; ++i)
            v.push_back(std::to_string(i % 7) + " -" + std::to_string(i % 13) + ".25 " + std::to_string(300 + i) +
                        ",1.5e" + std::to_string(i % 3 + 1) + "px");
        return v;
    }();
    return values;
}

// One benchmark iteration goes through all the values, so this sum is the input of one iteration.
std::int64_t TotalBytes(const std::vector<std::string>& values) {
    std::int64_t total = 0;
    for (const auto& v : values) total += static_cast<std::int64_t>(v.size());
    return total;
}

void NumbersOurs(benchmark::State& state) {
    const auto& values = ViewBoxes();
    for (auto _ : state)
        for (const auto& v : values) benchmark::DoNotOptimize(wk::qzic::ViewBoxNumbers(v));
    state.SetItemsProcessed(state.iterations() * TotalBytes(values));
}

void NumbersStdRegex(benchmark::State& state) {
    const auto& values = ViewBoxes();
    // Compiled once before the loop, so only the matching is measured, not the construction of the
    // regex.
    const std::regex pattern(R"(([-+]?\d*\.?\d+)(?:[eE]([-+]?\d+))?\w*)", std::regex::ECMAScript);
    for (auto _ : state) {
        for (const auto& v : values) {
            std::vector<float> numbers;
            // The whole match goes to strtof, which reads the exponent itself and stops at the
            // unit: "1.5e3px" gives 1500.
            for (auto it = std::sregex_iterator(v.begin(), v.end(), pattern); it != std::sregex_iterator(); ++it)
                numbers.push_back(std::strtof(it->str().c_str(), nullptr));
            benchmark::DoNotOptimize(numbers);
        }
    }
    state.SetItemsProcessed(state.iterations() * TotalBytes(values));
}

} // namespace

// The part before the slash pairs the two contestants in the report, so it must be the same for
// both.
BENCHMARK(SizeOurs)->Name("svg-size/ours");
BENCHMARK(SizeLibxml2)->Name("svg-size/libxml2");
BENCHMARK(NumbersOurs)->Name("viewbox-numbers/ours");
BENCHMARK(NumbersStdRegex)->Name("viewbox-numbers/std-regex");

int main(int argc, char** argv) { return wk::qzic::bench::RunAndReport(argc, argv); }
