// Runs every comparison row through Google Benchmark (repetitions, medians)
// and prints the table "work | tessarin | GMP | OpenSSL | ratio", the ratio
// being Tessarin's median time over OpenSSL's. The table shows CPU time: every
// timed operation is single-threaded, and on a shared machine CPU time varies
// far less than wall time. Repetitions of all rows run in random interleaved
// order (unless --benchmark_enable_random_interleaving=false is given), so a
// load that comes and goes weighs on every column alike.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/comparison.h"

namespace {

const char* const Columns[] = {"tessarin", "GMP", "OpenSSL"};

std::string benchmarkName(const ComparisonRow& row, int column) {
    return row.work + "/" + Columns[column];
}

const Measured& measured(const ComparisonRow& row, int column) {
    return column == 0 ? row.tessarin : column == 1 ? row.gmp : row.openssl;
}

void registerRow(const ComparisonRow& row) {
    for (int column = 0; column < 3; ++column) {
        const Measured& m = measured(row, column);
        if (!m.run) continue;
        std::function<void()> run = m.run;
        auto* b = benchmark::RegisterBenchmark(benchmarkName(row, column).c_str(),
                                               [run](benchmark::State& state) {
                                                   for (auto _ : state) run();
                                               });
        b->Unit(benchmark::kMillisecond)->Repetitions(m.repetitions)->ReportAggregatesOnly(true);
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
    std::printf("| %-34s | %12s | %10s | %10s | %10s |\n", "work", "tessarin", "GMP", "OpenSSL",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(14, '-').c_str(),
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
            std::snprintf(text, sizeof text, "%.1f x", ours->second / theirs->second);
            ratio = text;
        }
        std::printf("| %-34s | %12s | %10s | %10s | %10s |\n", row.work.c_str(), cells[0].c_str(),
                    cells[1].c_str(), cells[2].c_str(), ratio.c_str());
    }
}

// Under the table: the share of each row's time that its part takes.
void printShares(const std::vector<ComparisonRow>& rows, const std::map<std::string, double>& medians) {
    for (const ComparisonRow& row : rows) {
        if (row.part.empty()) continue;
        auto whole = medians.find(benchmarkName(row, 0));
        auto part = medians.find(row.part + "/" + Columns[0]);
        if (whole == medians.end() || part == medians.end() || whole->second <= 0) continue;
        std::printf("\n%s: %s takes %.1f %% of its time\n", row.work.c_str(), row.part.c_str(),
                    100.0 * part->second / whole->second);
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments = argumentsWithInterleaving(argc, argv);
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
    printShares(rows, collector.mediansMs);
    return 0;
}
