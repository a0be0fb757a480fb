// The benchmark's arithmetic and its table: medians with their range over the rounds,
// ratios taken round by round, the units the rows are printed in, and the table of rows
// with the goals that some ratios carry.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The median of some rounds with the least and the greatest of them.
struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread spreadOf(std::vector<double> v);  // all 0 for no values

// a[i] / b[i], a[i] - b[i] and a[i] + b[i], round by round, for as many rounds as both have.
std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b);
std::vector<double> differences(const std::vector<double>& a, const std::vector<double>& b);
std::vector<double> sums(const std::vector<double>& a, const std::vector<double>& b);

// One number through printf's format fmt.
std::string format(const char* fmt, double v);
std::string milliseconds(const Spread& s);  // "1.23 ms [1.20-1.30]" from seconds
std::string microseconds(double seconds);   // "12.3 us"
std::string mebibytes(double bytes);        // "12.3 MiB"
std::string ratioText(const Spread& s);     // "1.234 [1.200-1.300]"

// The table: one row per measure, each a label, a value and a note; a heading is a row whose
// label is empty. goalsMissed counts the ratio rows whose median is above their goal.
struct Table {
  std::vector<std::vector<std::string>> rows;
  int goalsMissed = 0;
};

void heading(Table& t, const std::string& text);
void row(Table& t, const std::string& what, const std::string& value, const std::string& note = "");
// A ratio row; a goal above 0 is checked against the median and said met or MISSED.
void ratioRow(Table& t, const std::string& what, const Spread& s, double goal);

// Prints rows [from, end) to standard output, in columns, and flushes it.
void printTable(const Table& t, std::size_t from);
