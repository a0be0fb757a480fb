// ostrivane-tour init PHOTOS -o DESCRIPTION: a first description of a tour from a folder of
// photos (tourkit/building/describe.h). It never overwrites: the description is written whole
// under a new name and linked into place only where nothing is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ostrivane-tour/commands.h"
#include "tour/text.h"
#include "tourkit/building/describe.h"
#include "tourkit/building/photo.h"

namespace fs = std::filesystem;

namespace {

// Says message on standard error under the command's name and hands back status. The callers use 2
// for what was given (the name taken, the photos) and 1 for what failed on the way (libvips, the
// temporary file, the link).
int fail(const std::string& message, int status) {
  std::fprintf(stderr, "ostrivane-tour init: %s\n", message.c_str());
  return status;
}

int describe(const std::string& photos, const std::string& out) {
  std::error_code ec;
  // symlink_status, not status, so that a dangling link at out counts as taken too. It is asked
  // before libvips starts, so a taken name costs nothing; link() below asks again, at the moment
  // of writing.
  if (fs::exists(fs::symlink_status(out, ec)))
    return fail(quoted(out) + " already exists; init never overwrites (choose a new name)", 2);
  std::string error;
  if (!tourkit::startPictures("ostrivane-tour", error))
    return fail("cannot start libvips: " + error, 1);
  std::string text;
  tourkit::DescribeCounts counts;
  // Made absolute so that the parent is a real folder even for a bare name: the parent of
  // "house.toml" alone is empty. describePhotos gets the folder the description will lie in.
  const fs::path target = fs::absolute(out, ec);
  const bool ok =
      tourkit::describePhotos(photos, target.parent_path().string(), text, counts, error);
  tourkit::stopPictures();
  if (!ok) return fail(quoted(photos) + ": " + error, 2);

  // Written whole beside it, then linked into place: link() fails where a file is.
  std::string temporary = (target.parent_path() / ".ostrivane-init-XXXXXX").string();
  // The XXXXXX is replaced in place in temporary, and the file is made new and private. Lying in
  // the target's own folder keeps it on the same file system, which link() needs.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail(quoted(target.parent_path().string()) + ": " + std::strerror(errno), 1);
  // A short write counts as a failure. Each later step runs even after one fails, and written
  // keeps the first failure, so the descriptor is always closed.
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // mkstemp makes it private; a description is a text file like any other.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The umask can only be read by setting it, so it is set and put back at once; with a umask of
  // 022 the file becomes 0644.
  written = ::fchmod(fd, 0666 & ~mask) == 0 && written;
  written = ::close(fd) == 0 && written;
  // link() fails with EEXIST if anything appeared at target since the check above, so a file that
  // is there is never replaced.
  const bool placed = written && ::link(temporary.c_str(), target.c_str()) == 0;
  // errno is kept before unlink() can change it; it says why only when the write went through and
  // the link did not.
  const int why = errno;
  ::unlink(temporary.c_str());
  // The temporary name is gone in every case by now; on success the text lives on under target
  // alone.
  if (!placed)
    return fail(quoted(out) + ": " + (written ? std::strerror(why) : "cannot write it") +
                    "; nothing written",
                1);
  // With 1 room, 3 points and 2 photos set aside, this reads "1 room, 3 points, 2 photos left as
  // comments (see why there)"; with none set aside, that part is left out.
  std::fprintf(stderr,
               "ostrivane-tour init: wrote %s: %d room%s, %d point%s%s; build it with "
               "ostrivane-tour build %s -o TOUR\n",
               quoted(out).c_str(), counts.rooms, counts.rooms == 1 ? "" : "s", counts.points,
               counts.points == 1 ? "" : "s",
               counts.setAside ? (", " + std::to_string(counts.setAside) +
                                  (counts.setAside == 1 ? " photo" : " photos") +
                                  " left as comments (see why there)")
                                     .c_str()
                               : "",
               quoted(out).c_str());
  return 0;
}

}  // namespace

// The options live in a shared_ptr so that the run returned below still holds them after parsing
// has filled them.
CommandRun addInitCommand(CLI::App& command) {
  struct Options {
    std::string photos;
    std::string out;
  };
  auto options = std::make_shared<Options>();
  command
      .add_option("PHOTOS", options->photos,
                  "The folder of photos: one room per subfolder, or one room when the "
                  "photos lie at the top")
      ->required();
  command
      .add_option("-o,--output", options->out, "The description to write (TOML); never overwritten")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& value) {
            // An empty -o is refused by the parser as a usage error, before describe runs.
            return value.empty() ? std::string("an empty name is no file to write") : "";
          },
          "FILE"));
  command.footer(
      "Each photo becomes a point with an id made from its name, in name order, in a row 2 plan "
      "units apart and linked in a chain by id; a photo that its Photo Sphere metadata places "
      "needs no 'turn', and 'north = 90' lets a photo's compass give its heading. A comment on "
      "each point says what build will make of the photo; a photo build would refuse is left "
      "as a comment saying why, in a row of its own below, with the 'turn' its EXIF focal "
      "length gives.\n\nExample:\n  ostrivane-tour init "
      "photos -o house.toml\n  ostrivane-tour build house.toml -o house");
  return [options] { return describe(options->photos, options->out); };
}
