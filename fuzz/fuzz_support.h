// What the fuzzers share: a broken promise of the code under test ends the run as a finding,
// named by the fuzzer and the promise; a reader that takes a path reads the input from a
// scratch file of the process's own, rewritten for every input.
#pragma once

#include <errno.h>  // program_invocation_short_name
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s: broken: %s\n", program_invocation_short_name, what);
    std::abort();
  }
}

// Writes the input to name in a folder under /tmp made once per process, and returns its path.
inline const std::string& scratchFile(const char* name, const std::uint8_t* data,
                                      std::size_t size) {
  static const std::string path = [name] {
    std::string pattern = std::string("/tmp/") + program_invocation_short_name + "-XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    check(dir != nullptr, "a scratch folder");
    return std::string(dir) + "/" + name;
  }();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}
