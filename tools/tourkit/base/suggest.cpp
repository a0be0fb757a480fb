// The near-miss rules of suggestName, and a plain folder listing.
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
  return "";
}

}  // namespace tourkit
