// "Did you mean": among a folder's entries, the one a name that is not there may have meant.
// Shared by check (names in the tour's files) and build (photos in a description).
#pragma once

#include <string>
#include <vector>

namespace tourkit {

// The entries of a folder, sorted; empty when it cannot be listed.
std::vector<std::string> folderEntries(const std::string& path);

// The entry the name may have meant: the same but for a byte-order mark before it, a CR or
// blanks at its end, or letter case; failing that, the entry one edit away (a byte inserted,
// left out, changed, or two neighbours swapped; two edits for names over 12 bytes), case
// aside, the first in the entries' order among the nearest. Names under 3 bytes get no such
// suggestion: one edit makes them another word. why says what differs ("another case", "a
// blank at the end", "one letter off", "two letters off and another case", ...); "" when no
// entry fits. Never the name itself.
std::string suggestName(const std::vector<std::string>& entries, const std::string& name,
                        std::string& why);

}  // namespace tourkit
