// Opening tour files so that opening cannot block, and only regular files.
#include "tour/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tour/platform.h"

namespace {
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}
}  // namespace

int openTourFile(const std::string& path, std::string& error) {
  if (path.find('\0') != std::string::npos) {
    error = "the path holds a NUL byte";
    return -1;
  }
  fetchTourFile(path);
  // O_NONBLOCK keeps open() itself from waiting for a writer on a named pipe.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat st;
  const bool statted = fstat(fd, &st) == 0;
  const int statError = errno;
  // Read from the descriptor from here on (the web build's fstat goes by the path).
  releaseTourFile(path);
  if (!statted) {
    error = std::strerror(statError);
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = std::string("it is ") + kindOf(st.st_mode) + ", not a regular file";
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}
