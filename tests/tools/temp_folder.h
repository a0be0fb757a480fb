// A test's scratch folder, gone when the test is, however it ends.
#pragma once

#include <string>

#include "support/test_support.h"

// A new empty folder under the system's temporary directory, removed with all it holds when
// the object goes out of scope: a test that stops at a failed assertion leaves nothing behind.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) : path_(makeTempDir(prefix)) {}
  ~TempFolder() { removeTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
