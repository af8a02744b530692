#pragma once
// Rows of the comparison table: one piece of work timed with Tessarin, GMP and
// OpenSSL on the same operands in the same run. A bench file adds its rows with
// TESSARIN_COMPARISON_ROWS(factory); main builds every row, runs the timings
// and prints the medians side by side with the ratio to OpenSSL.

#include <functional>
#include <string>
#include <vector>

// One way of doing the work: run() does it once. iterations 0 lets the library
// choose; slow paths set a small fixed count and fewer repetitions.
struct Measured {
    std::function<void()> run;
    int iterations = 0;
    int repetitions = 5;
};

// A row of the table; an empty run() leaves its column empty.
struct ComparisonRow {
    std::string work;
    Measured tessarin;
    Measured gmp;
    Measured openssl;
    // Work contained in tessarin.run() on the same input (the engine call
    // inside a handler), named `partName`. When set, each timed Tessarin run
    // is followed by an untimed run of the part, both clocked as a pair, and
    // main prints the median over the pairs of the part's share of the whole:
    // back to back, the two see the same load.
    std::function<void()> part;
    std::string partName;
};

using RowFactory = std::function<std::vector<ComparisonRow>()>;

// Adds a factory whose rows main builds (and so whose operands are made) only
// when the benchmarks start. Returns a dummy value for static registration.
int addComparisonRows(RowFactory factory);

// Every row of every registered factory, in registration order.
std::vector<ComparisonRow> buildComparisonRows();

// A line printed under the table, made when the table is printed (after
// every row ran). Returns a dummy value for static registration.
int addTableNote(std::function<std::string()> note);

// Every registered note's line, in registration order.
std::vector<std::string> tableNotes();

#define TESSARIN_COMPARISON_ROWS_CONCAT2(a, b) a##b
#define TESSARIN_COMPARISON_ROWS_CONCAT(a, b) TESSARIN_COMPARISON_ROWS_CONCAT2(a, b)
#define TESSARIN_COMPARISON_ROWS(factory)                                                   \
    static const int TESSARIN_COMPARISON_ROWS_CONCAT(comparisonRows_, __LINE__) [[maybe_unused]] = \
        addComparisonRows(factory)
#define TESSARIN_TABLE_NOTE(note)                                                             \
    static const int TESSARIN_COMPARISON_ROWS_CONCAT(tableNote_, __LINE__) [[maybe_unused]] = \
        addTableNote(note)
