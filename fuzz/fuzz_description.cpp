// Fuzzes the authors' tour description reader, TOML in and errors out: the limits checked
// before toml++ sees the text (its size, dotted keys deep enough to exhaust the parser's stack,
// NUL bytes), toml++'s parse, and every key, type and value read after it. It relies on what
// build does: a description is refused exactly when an error is given, and every error names
// the file and a place within it. The same bytes go to the reader of build's about file,
// which comes inside a tour from anyone: it may say nothing usable, but holds only finite
// headings and norths when it does.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tourkit/checking/about_file.h"
#include "tourkit/description/description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Read from a file, as build reads it; its photos are looked for beside it, where there
  // are none.
  const std::string& path = scratchFile("tour.toml", data, size);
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
  tourkit::About about;
  if (tourkit::readAboutFile(path, about))
    for (const auto& [folder, room] : about.rooms) {
      for (const double h : room.headings) check(std::isfinite(h), "a heading is a number");
      check(!room.northKnown || std::isfinite(room.north), "and so is north");
    }
  return 0;
}
