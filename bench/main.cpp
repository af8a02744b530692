// Runs every comparison row through Google Benchmark (repetitions, medians)
// and prints the table "work | tessarin | GMP | OpenSSL | ratio", the ratio
// being Tessarin's median time over OpenSSL's. The table shows the CPU time of
// the whole process, so the engine's threads count in full: it compares the
// work done, and on a shared machine CPU time varies far less than wall time. Repetitions of all rows run in random interleaved
// order (unless --benchmark_enable_random_interleaving=false is given), so a
// load that comes and goes weighs on every column alike. A row with a part
// (see ComparisonRow) gets a line under the table with the part's share, and
// each table note (TESSARIN_TABLE_NOTE) a line of its own. Then the timing-leak
// test (bench/timing_leak.h) with --timing_measurements=N per class pair
// (default 20000; 0 skips it) on the paths that --timing_paths=REGEX names
// (default every path).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/comparison.h"
#include "bench/timing_leak.h"

namespace {

const char* const Columns[] = {"tessarin", "GMP", "OpenSSL"};

std::string benchmarkName(const ComparisonRow& row, int column) {
    return row.work + "/" + Columns[column];
}

const Measured& measured(const ComparisonRow& row, int column) {
    return column == 0 ? row.tessarin : column == 1 ? row.gmp : row.openssl;
}

// Shares of each row's part in its Tessarin runs, one per pair, by work.
std::map<std::string, std::vector<double>> partShares;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

using Body = std::function<void(benchmark::State&)>;

Body plainBody(std::function<void()> run) {
    return [run](benchmark::State& state) {
        for (auto _ : state) run();
    };
}

// The timer is paused for the part, so the benchmark's own figure is the
// whole's; the pair is clocked separately for the share.
Body pairedBody(std::function<void()> whole, std::function<void()> part, std::vector<double>* shares) {
    return [whole, part, shares](benchmark::State& state) {
        for (auto _ : state) {
            const double start = processCpuSeconds();
            whole();
            const double wholeEnd = processCpuSeconds();
            state.PauseTiming();
            const double partStart = processCpuSeconds();
            part();
            const double partSeconds = processCpuSeconds() - partStart;
            state.ResumeTiming();
            shares->push_back(partSeconds / (wholeEnd - start));
        }
    };
}

void registerRow(const ComparisonRow& row) {
    for (int column = 0; column < 3; ++column) {
        const Measured& m = measured(row, column);
        if (!m.run) continue;
        const bool paired = column == 0 && row.part;
        Body body = paired ? pairedBody(m.run, row.part, &partShares[row.work]) : plainBody(m.run);
        auto* b = benchmark::RegisterBenchmark(benchmarkName(row, column).c_str(), body);
        b->Unit(benchmark::kMillisecond)->Repetitions(m.repetitions)->ReportAggregatesOnly(true);
        b->MeasureProcessCPUTime();
        if (m.iterations > 0) {
            b->Iterations(m.iterations);
        } else {
            b->MinTime(0.1);  // per repetition; the medians need no more
        }
    }
}

// Shows the usual console report and keeps each benchmark's median CPU time.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                mediansMs[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() * millisecondsPer(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> mediansMs;

private:
    static double millisecondsPer(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-6;
            case benchmark::kMicrosecond: return 1e-3;
            case benchmark::kMillisecond: return 1.0;
            default: return 1e3;
        }
    }
};

std::string formatMs(const std::map<std::string, double>& medians, const std::string& name) {
    auto found = medians.find(name);
    if (found == medians.end()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", found->second);
    return text;
}

void printTable(const std::vector<ComparisonRow>& rows,
                const std::map<std::string, double>& medians) {
    std::printf("\nMedian CPU milliseconds per operation; ratio = tessarin / OpenSSL\n\n");
    std::printf("| %-36s | %12s | %10s | %10s | %10s |\n", "work", "tessarin", "GMP", "OpenSSL",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(14, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str());
    for (const ComparisonRow& row : rows) {
        std::string cells[3];
        for (int column = 0; column < 3; ++column) {
            cells[column] = formatMs(medians, benchmarkName(row, column));
        }
        std::string ratio = "-";
        auto ours = medians.find(benchmarkName(row, 0));
        auto theirs = medians.find(benchmarkName(row, 2));
        if (ours != medians.end() && theirs != medians.end() && theirs->second > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f x", ours->second / theirs->second);
            ratio = text;
        }
        std::printf("| %-36s | %12s | %10s | %10s | %10s |\n", row.work.c_str(), cells[0].c_str(),
                    cells[1].c_str(), cells[2].c_str(), ratio.c_str());
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Under the table: the median share of each row's part over its pairs, and
// the range of the pairs, which shows how far the load moved the figure.
void printShares(const std::vector<ComparisonRow>& rows) {
    for (const ComparisonRow& row : rows) {
        auto found = partShares.find(row.work);
        if (found == partShares.end() || found->second.empty()) continue;
        const std::vector<double>& shares = found->second;
        const auto [least, most] = std::minmax_element(shares.begin(), shares.end());
        std::printf("\n%s: %s takes %.1f %% of its time (median of %zu back-to-back pairs, %.1f-%.1f %%)\n",
                    row.work.c_str(), row.partName.c_str(), 100.0 * median(shares), shares.size(),
                    100.0 * *least, 100.0 * *most);
    }
}

// The program's arguments with random interleaving switched on in front, so
// that an explicit flag given later still wins.
std::vector<char*> argumentsWithInterleaving(int argc, char** argv) {
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleaving);
    arguments.push_back(nullptr);
    return arguments;
}

// Takes --NAME=VALUE out of the arguments (Google Benchmark refuses flags it
// does not know) and returns VALUE, or `otherwise`.
std::string takeFlag(std::vector<char*>& arguments, const std::string& name, const std::string& otherwise) {
    const std::string flag = "--" + name + "=";
    std::string value = otherwise;
    for (auto it = arguments.begin(); it != arguments.end() && *it != nullptr;) {
        if (std::string(*it).rfind(flag, 0) == 0) {
            value = *it + flag.size();
            it = arguments.erase(it);
        } else {
            ++it;
        }
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments = argumentsWithInterleaving(argc, argv);
    const long long timingMeasurements = std::atoll(takeFlag(arguments, "timing_measurements", "20000").c_str());
    const std::string timingPaths = takeFlag(arguments, "timing_paths", "");
    argc = static_cast<int>(arguments.size()) - 1;
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<ComparisonRow> rows = buildComparisonRows();
    for (const ComparisonRow& row : rows) registerRow(row);
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    printTable(rows, collector.mediansMs);
    printShares(rows);
    for (const std::string& line : tableNotes()) std::printf("\n%s\n", line.c_str());
    runTimingLeakTest(timingMeasurements, timingPaths);
    return 0;
}
