/*
 * Runs the registered benchmarks with the usual console output while a collector notes each rate
 * under its case and contestant. Once all have run, it prints a comparison of "ours" with each
 * peer, in the order the cases first appeared. A case without "ours" prints nothing.
 */
#include "bench/support/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace wk::qzic::bench {
namespace {

class Collector : public benchmark::ConsoleReporter {
public:
    // No colour: the console reporter's trailing reset code would start the first summary line,
    // and `grep ^bench` would miss it.
    Collector() : ConsoleReporter(OO_Tabular) {}

    std::map<std::string, std::map<std::string, double>> rates; // case -> who -> items/s
    std::vector<std::string> order;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median arrives after the single runs and overwrites their
            // rate; the other aggregates are ignored.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // The function name leaves out suffixes such as "/real_time", which would otherwise be
            // taken for the peer.
            const std::string name = run.run_name.function_name;
            const auto slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            const auto it = run.counters.find("items_per_second");
            if (it == run.counters.end()) continue;
            const std::string benchCase = name.substr(0, slash);
            // Must come before the next line, which creates the entry. The order is kept apart
            // because the map sorts by name.
            if (!rates.count(benchCase)) order.push_back(benchCase);
            rates[benchCase][name.substr(slash + 1)] = it->second.value;
        }
    }
};

} // namespace

int RunAndReport(int argc, char** argv, double unitDivisor) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    for (const std::string& benchCase : collector.order) {
        const auto& who = collector.rates[benchCase];
        const auto ours = who.find("ours");
        if (ours == who.end()) continue;
        for (const auto& [peer, rate] : who) {
            if (peer == "ours" || rate <= 0) continue;
            std::printf("bench %s ours=%.1f peer=%s:%.1f ratio=%.2f\n", benchCase.c_str(),
                        ours->second / unitDivisor, peer.c_str(), rate / unitDivisor, ours->second / rate);
        }
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace wk::qzic::bench
