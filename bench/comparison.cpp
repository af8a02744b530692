#include "bench/comparison.h"

namespace {
std::vector<RowFactory>& factories() {
    static std::vector<RowFactory> registered;
    return registered;
}
}  // namespace

int addComparisonRows(RowFactory factory) {
    factories().push_back(std::move(factory));
    return 0;
}

std::vector<ComparisonRow> buildComparisonRows() {
    std::vector<ComparisonRow> rows;
    for (const RowFactory& factory : factories()) {
        for (ComparisonRow& row : factory()) rows.push_back(std::move(row));
    }
    return rows;
}
