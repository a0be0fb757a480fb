// What the build tests share: a folder of the test's own for photos, descriptions and the
// tour, the real ostrivane-tour started in it as an author starts it, and what it wrote
// decoded with libvips.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

struct ToolRun {
  int status = -1;  // exit status, or -1 when it did not exit
  std::string out, err;
};

// Starts the tool with its output going to files in dir; returns its process id.
pid_t startTool(const std::vector<std::string>& args, const std::string& dir);
// Waits for it and reads what it printed.
ToolRun finishTool(pid_t pid, const std::string& dir);
ToolRun tool(const std::vector<std::string>& args, const std::string& dir);

struct Workspace {
  std::string dir = makeTempDir("ostrivane-build-test");
  ~Workspace() { removeTree(dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  ToolRun build(const std::string& description, const std::string& tour = "tour") const {
    return tool({"build", path(description), "-o", path(tour)}, dir);
  }
};

// Starts libvips for the test's own pictures, once, with its operation cache off.
void startVips();

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

// A picture the tool wrote, as 8-bit RGB rows (it fails the test when it is anything else).
Decoded decode(const std::string& path);
