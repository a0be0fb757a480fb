// The near-miss rules of suggestName (the same name but for invisible bytes or case, then a
// name a letter or two off), and a plain folder listing.
#include "tourkit/base/suggest.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>

namespace tourkit {

namespace {

const char kBom[] = "\xEF\xBB\xBF";

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Names shorter than this get no suggestion one edit away: "a.jpg" is five bytes, but a name
// of one or two letters is another word after one edit, not a slip.
constexpr std::size_t kShortestToEdit = 3;
// Names longer than this may be two edits off; shorter ones one.
constexpr std::size_t kLongName = 12;

// The Damerau-Levenshtein distance between a and b (insertions, deletions, substitutions and
// swaps of two neighbouring bytes), worked only near the diagonal: limit + 1 when it is over
// limit.
std::size_t editsApart(const std::string& a, const std::string& b, std::size_t limit) {
  const std::size_t n = a.size(), m = b.size(), over = limit + 1;
  if ((n > m ? n - m : m - n) > limit) return over;
  std::vector<std::size_t> before(m + 1, over), last(m + 1, over), row(m + 1, over);
  for (std::size_t j = 0; j <= std::min(m, limit); ++j) last[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    std::fill(row.begin(), row.end(), over);
    if (i <= limit) row[0] = i;
    const std::size_t from = i > limit ? i - limit : 1, to = std::min(m, i + limit);
    std::size_t best = row[0];
    for (std::size_t j = from; j <= to; ++j) {
      std::size_t d = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d = std::min(d, before[j - 2] + 1);
      row[j] = std::min(d, over);
      best = std::min(best, row[j]);
    }
    if (best > limit) return over;
    before.swap(last);
    last.swap(row);
  }
  return std::min(last[m], over);
}

// The first entry, in the entries' order, fewest edits from name, not counting case: within
// one edit, two for a long name. why gets how many letters it is off, and whether the case
// differs too.
std::string nearestByEdits(const std::vector<std::string>& entries, const std::string& name,
                           std::string& why) {
  if (name.size() < kShortestToEdit) return "";
  const std::size_t limit = name.size() > kLongName ? 2 : 1;
  const std::string key = lower(name);
  std::size_t best = limit + 1;
  const std::string* found = nullptr;
  for (const std::string& e : entries) {
    if (e == name ||
        (e.size() > name.size() ? e.size() - name.size() : name.size() - e.size()) > limit)
      continue;
    const std::size_t d = editsApart(key, lower(e), limit);
    if (d < best && d > 0) {
      best = d;
      found = &e;
    }
  }
  if (!found) return "";
  why = best == 1 ? "one letter off" : "two letters off";
  if (editsApart(name, *found, limit) > best) why += " and another case";
  return *found;
}

}  // namespace

std::vector<std::string> folderEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.empty() ? "." : path.c_str());
  if (!dir) return names;
  while (const dirent* e = readdir(dir)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string suggestName(const std::vector<std::string>& entries, const std::string& name,
                        std::string& why) {
  std::string trimmed = name;
  std::vector<std::string> reasons;
  if (startsWith(trimmed, kBom)) {
    trimmed.erase(0, 3);
    reasons.push_back("a byte-order mark at the start of the file");
  }
  std::size_t end = trimmed.size();
  bool cr = false, blank = false;
  while (end > 0 &&
         (trimmed[end - 1] == '\r' || trimmed[end - 1] == ' ' || trimmed[end - 1] == '\t')) {
    (trimmed[end - 1] == '\r' ? cr : blank) = true;
    --end;
  }
  trimmed.resize(end);
  if (cr) reasons.push_back("a CR left at the end of the line (the file mixes line ends)");
  if (blank) reasons.push_back("a blank at the end");
  auto joinReasons = [&] {
    std::string s;
    for (std::size_t i = 0; i < reasons.size(); ++i) s += (i ? " and " : "") + reasons[i];
    return s;
  };
  if (trimmed != name)
    for (const std::string& e : entries)
      if (e == trimmed) {
        why = joinReasons();
        return e;
      }
  const std::string key = lower(trimmed);
  for (const std::string& e : entries)
    if (e != name && lower(e) == key) {
      reasons.push_back("another case");
      why = joinReasons();
      return e;
    }
  std::string edits;
  const std::string near = nearestByEdits(entries, trimmed, edits);
  if (near.empty() || near == name) return "";
  reasons.insert(reasons.begin(), edits);
  why = joinReasons();
  return near;
}

}  // namespace tourkit
