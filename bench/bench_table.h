#pragma once

#include <optional>
#include <string>

// One row of the table that scripts/bench.sh prints after every benchmark has
// run: a figure as measured, the reference it is read against (measured in
// the same run, or the goal's own figure), the goal, and whether it is met
// (a figure reported without a goal has neither).
// Written to standard output as one line, "TABLE" and the cells separated by
// tabs, among the benchmark's own report.
struct BenchRow
{
    std::string figure;
    std::string measured;
    std::string reference;
    std::string goal;
    std::optional<bool> met;
};

void printTableRow(const BenchRow &row);

// A number with the given decimals and a unit: format(2.345, 1, "ms") is "2.3 ms".
std::string format(double value, int decimals, const char *unit);
// A ratio to its reference: times(1.234) is "1.23x".
std::string times(double ratio);
