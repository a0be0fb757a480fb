// Fuzzes the authors' tour description reader, TOML in and errors out: the limits checked
// before toml++ sees the text (its size, dotted keys deep enough to exhaust the parser's stack,
// NUL bytes), toml++'s parse, and every key, type and value read after it. It relies on what
// build does: a description is refused exactly when an error is given, and every error names
// the file and a place within it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tourkit/description/description.h"

namespace {
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_description: broken: %s\n", what);
    std::abort();
  }
}

// The description is read from a file, as build reads it: one per process, rewritten for
// every input. Its photos are looked for beside it, where there are none.
const std::string& descriptionPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/ostrivane-fuzz-description-XXXXXX";
    const char* dir = mkdtemp(pattern);
    check(dir != nullptr, "a scratch folder");
    return std::string(dir) + "/tour.toml";
  }();
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = descriptionPath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  tourkit::TourDescriptionFile tour;
  std::vector<tourkit::Finding> errors;
  const bool ok = tourkit::readTourDescription(path, tour, errors);
  check(ok == errors.empty(), "refused exactly when an error is given");
  for (const tourkit::Finding& e : errors) {
    check(e.path == path, "every error names the file");
    check(e.line >= 0 && e.column >= 0, "a place within it");
    check(!e.message.empty(), "and says what is wrong");
    check(tourkit::formatFinding(e).rfind(path, 0) == 0, "printed as file:line:column");
  }
  return 0;
}
