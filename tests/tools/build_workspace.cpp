// What the build tests share: the real ostrivane-tour started with posix_spawn, its output
// kept in files of the workspace, and pictures decoded with libvips.
#include "build_workspace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vips/vips8>

#include "tourkit/building/photo.h"

using vips::VImage;

extern char** environ;

pid_t startTool(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<char*> argv;
  std::string program = OSTRIVANE_TOUR;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (dir + "/stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir + "/stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

ToolRun finishTool(pid_t pid, const std::string& dir) {
  ToolRun run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  run.out = readFile(dir + "/stdout");
  run.err = readFile(dir + "/stderr");
  return run;
}

ToolRun tool(const std::vector<std::string>& args, const std::string& dir) {
  return finishTool(startTool(args, dir), dir);
}

void startVips() {
  static const bool started = [] {
    std::string error;
    const bool ok = tourkit::startPictures("tour_build_tests", error);
    // A file read again after the tool rewrote it must be read anew, not taken from the
    // cache of operations that libvips keeps by file name.
    vips_cache_set_max(0);
    return ok;
  }();
  ASSERT_TRUE(started);
}

Decoded decode(const std::string& path) {
  Decoded d;
  VImage image = VImage::new_from_file(path.c_str());
  EXPECT_EQ(image.bands(), 3) << path;
  EXPECT_EQ(image.format(), VIPS_FORMAT_UCHAR) << path;
  d.width = image.width();
  d.height = image.height();
  std::size_t size = 0;
  void* bytes = image.write_to_memory(&size);
  d.rgb.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
  g_free(bytes);
  return d;
}
