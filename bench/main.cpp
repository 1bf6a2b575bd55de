// One benchmark program for every area; run `spindrel_bench --help` for the
// filters.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
