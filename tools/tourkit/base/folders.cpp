// Plain folder names and the inside-or-not question, by path parts alone.
#include "tourkit/base/folders.h"

namespace fs = std::filesystem;

namespace tourkit {

fs::path plainFolder(const std::string& given) {
  if (given.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(given, ec).lexically_normal();
  if (ec) return {};
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();
  if (!p.has_filename() || p == p.root_path()) return {};
  return p;
}

bool liesInside(const fs::path& path, const fs::path& folder) {
  const fs::path rel = path.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace tourkit
