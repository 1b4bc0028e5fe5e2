/*
 * Formats benchmark figures as text and prints table rows; cells go out unescaped, so none may
 * contain a tab or newline.
 */
#include "bench_table.h"

#include <cstdio>

void printTableRow(const BenchRow &row)
{
    std::printf("TABLE\t%s\t%s\t%s\t%s\t%s\n", row.figure.c_str(), row.measured.c_str(), row.reference.c_str(),
                row.goal.empty() ? "-" : row.goal.c_str(),
                !row.met       ? "-"
                    : *row.met ? "yes"
                               : "NO");
    // Piped output is usually block-buffered, so a later crash could otherwise lose the row.
    std::fflush(stdout);
}

std::string format(double value, int decimals, const char *unit)
{
    char text[64];
    // A result past 63 characters is cut short.
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

std::string times(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}
