/*
 * Keeps two registries that the macros fill during static initialisation, one of row factories and
 * one of table notes. It calls them only on request, so operands and note lines are made when main
 * asks for them rather than at start-up.
 */
#include "bench/comparison.h"

namespace {
// A function-local static exists before the first registration from any other file, whatever order
// the files' statics are initialised in.
std::vector<RowFactory>& factories() {
    static std::vector<RowFactory> registered;
    return registered;
}
std::vector<std::function<std::string()>>& notes() {
    static std::vector<std::function<std::string()>> registered;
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
        // Each factory is called here, once per build, so its operands are made at this point.
        for (ComparisonRow& row : factory()) rows.push_back(std::move(row));
    }
    return rows;
}

int addTableNote(std::function<std::string()> note) {
    notes().push_back(std::move(note));
    return 0;
}

std::vector<std::string> tableNotes() {
    std::vector<std::string> lines;
    // Each note runs only now, after the rows ran, so it can report their results.
    for (const auto& note : notes()) lines.push_back(note());
    return lines;
}
