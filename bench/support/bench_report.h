#pragma once
// Runs the registered Google Benchmarks and prints one comparison line per case and peer:
//   bench CASE ours=N peer=NAME:N ratio=R
// Benchmarks are named "CASE/ours" or "CASE/PEER" and report items_per_second (SetItemsProcessed),
// so N is throughput (higher is better) and R = ours / peer. Units are up to the benchmark
// (megapixels of source per second for the image benchmarks).
namespace wk::qzic::bench {
int RunAndReport(int argc, char** argv, double unitDivisor = 1e6);
}
