// The benchmark's medians, ratios, units and table (statistics.h).
#include "statistics.h"

#include <algorithm>
#include <cstdio>

// Takes the values by copy, so the sort leaves the caller's rounds in their order; e.g. {3, 1, 2,
// 4} sorts to 1, 2, 3, 4, giving median (2 + 3) / 2 = 2.5, low 1, high 4.
Spread spreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // An odd count takes the middle value and an even count averages the two middle ones.
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.low = v.front();
  s.high = v.back();
  return s;
}

// Pairs values by index and stops at the shorter vector, so any extra rounds on one side are
// dropped.
std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

std::vector<double> differences(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] - b[i]);
  return r;
}

std::vector<double> sums(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] + b[i]);
  return r;
}

// snprintf cuts the text to 63 characters and always ends it with a NUL.
std::string format(const char* fmt, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, v);
  return buffer;
}

// Turns seconds into milliseconds, e.g. median 0.00123, low 0.0012, high 0.0013 gives "1.23 ms
// [1.20-1.30]".
std::string milliseconds(const Spread& s) {
  return format("%.2f ms", s.median * 1e3) + format(" [%.2f", s.low * 1e3) +
         format("-%.2f]", s.high * 1e3);
}
std::string microseconds(double seconds) { return format("%.1f us", seconds * 1e6); }
std::string mebibytes(double bytes) { return format("%.1f MiB", bytes / (1024.0 * 1024.0)); }
std::string ratioText(const Spread& s) {
  return format("%.3f", s.median) + format(" [%.3f", s.low) + format("-%.3f]", s.high);
}

void heading(Table& t, const std::string& text) { t.rows.push_back({"", text}); }

void row(Table& t, const std::string& what, const std::string& value, const std::string& note) {
  t.rows.push_back({what, value, note});
}

// A median equal to the goal counts as met; a goal of 0 or below leaves the note empty and never
// adds to goalsMissed.
void ratioRow(Table& t, const std::string& what, const Spread& s, double goal) {
  std::string note;
  if (goal > 0) {
    const bool met = s.median <= goal;
    if (!met) ++t.goalsMissed;
    note = format("goal <= %.2f: ", goal) + (met ? "met" : "MISSED");
  }
  row(t, what, ratioText(s), note);
}

void printTable(const Table& t, std::size_t from) {
  for (std::size_t i = from; i < t.rows.size(); ++i) {
    const auto& r = t.rows[i];
    // Heading rows have an empty label and print on their own line, after a blank line.
    if (r[0].empty()) {
      std::printf("\n%s\n", r[1].c_str());
      continue;
    }
    std::printf("  %-52s %-30s %s\n", r[0].c_str(), r[1].c_str(), r.size() > 2 ? r[2].c_str() : "");
  }
  std::fflush(stdout);
}
