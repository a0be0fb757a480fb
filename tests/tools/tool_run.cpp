/*
 * Runs a tool as a child process, passing its arguments straight to execv, sending its standard
 * output and error to files in a scratch folder, and reading them back once wait4 reports it ended
 * with status and peak memory.
 */
#include "tool_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

ToolResult runTourTool(const std::vector<std::string>& args, const std::string& workDir) {
  return runToolAt(OSTRIVANE_TOUR, args, workDir);
}

ToolResult runToolAt(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir) {
  const TempDir folder("ostrivane-run");
  const std::string& dir = folder.path();
  const std::string outPath = dir + "/out", errPath = dir + "/err";
  ToolResult r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A failed redirect, a failed change of folder or a returning execv ends the child with 127,
    // which the caller sees as an ordinary nonzero exit.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int raw = 0;
  rusage usage{};
  // If fork failed or wait4 reaped nothing, status stays -1 and peakKiB 0.
  if (pid > 0 && wait4(pid, &raw, 0, &usage) == pid) {
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.peakKiB = usage.ru_maxrss;
  }
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}
