// Running the real ostrivane-tour from a test: its arguments as given (no shell), in a working
// folder of the test's choosing, its standard output and error kept, its exit status and the
// most memory it held resident.
#pragma once

#include <string>
#include <vector>

struct ToolResult {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out, err;
  long peakKiB = 0;  // wait4's ru_maxrss
};

ToolResult runTourTool(const std::vector<std::string>& args, const std::string& workDir = "");

// The same for the tool at another path (a copy of it placed as an installed tool would be).
ToolResult runToolAt(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir = "");
