#pragma once
// A console reporter that also keeps each benchmark's CPU time per
// iteration, one entry per repetition, so a benchmark can print its ratios
// from medians after the table. A benchmark is named by its function, with
// "/" and its arguments when it has any ("BM_sombra/0").
//
//   banco::Medianas r;
//   if (!banco::correr(argc, argv, r)) return 1;
//   r.razon("warm / cold", "BM_caliente", "BM_frio", "<= 0.2 x");
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace banco {

struct Medianas : benchmark::ConsoleReporter {
  Medianas() : ConsoleReporter(OO_Tabular) {}

  std::map<std::string, std::vector<double>> cpu;
  std::map<std::string, double> cpu_mediana;  // the "median" rows, when repeated

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.iterations <= 0) continue;
      const double t = r.cpu_accumulated_time / double(r.iterations);
      const std::string nombre =
          r.run_name.args.empty() ? r.run_name.function_name : r.run_name.function_name + "/" + r.run_name.args;
      if (r.run_type == Run::RT_Iteration) cpu[nombre].push_back(t);
      else if (r.aggregate_name == "median") cpu_mediana[nombre] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // 0 when the benchmark did not run.
  double mediana(const std::string& nombre) const {
    if (auto m = cpu_mediana.find(nombre); m != cpu_mediana.end()) return m->second;
    auto it = cpu.find(nombre);
    if (it == cpu.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  // "what: 2.41 x (goal <= 3 x)", or nothing when either side did not run.
  void razon(const char* que, const std::string& a, const std::string& b, const char* meta) const {
    const double x = mediana(a), y = mediana(b);
    if (x > 0 && y > 0) std::printf("%s: %.2f x (goal %s)\n", que, x / y, meta);
  }
};

// Runs the benchmarks the command line selects, reporting through `r`;
// false when the command line holds arguments Google Benchmark does not
// know (it has said which).
inline bool correr(int& argc, char** argv, Medianas& r) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&r);
  benchmark::Shutdown();
  return true;
}

}  // namespace banco
