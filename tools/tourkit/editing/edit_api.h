// The JSON API of `ostrivane-tour edit`: a description as JSON with its version and findings,
// and a PATCH's edits turned into DescriptionEdits and written into the file in place.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tourkit/description/description_edit.h"

namespace tourkit {

// A description's version: the SHA-256 of its bytes, in lower-case hex.
std::string descriptionVersion(const std::string& bytes);

// The description's bytes, refusing a file larger than a description may be; false with error.
bool readDescriptionBytes(const std::string& path, std::string& out, std::string& error);

// The findings of findingsJson (check's JSON) as the page shows them: a path inside the
// description's folder as the description names it, relative to that folder, and "about":
// what a finding of its kind means.
nlohmann::json shownFindings(const std::string& findingsText, const std::string& description);

// {"version", "description", "findings"} for the description at path, as it is on disk now:
// the findings are build's (checkDescription), each as `check --format json` prints it.
// False with error when the file cannot be read.
bool descriptionState(const std::string& path, nlohmann::json& out, std::string& error);

// A PATCH's edits ({"op": "move", "room": 0, ...}, see docs/authors.md) as DescriptionEdits.
// False with error naming the first edit that is malformed ("edit 1 (heading): ...").
bool editsFromJson(const nlohmann::json& edits, std::vector<DescriptionEdit>& out,
                   std::string& error);

// A restore edit (undoOf) as the API takes it back: {"op": "restore", "offset", "was", "text"}.
nlohmann::json editJson(const DescriptionEdit& restore);

// What a PATCH answers: an HTTP status and its JSON body.
struct ApiReply {
  int status = 200;
  nlohmann::json body;
};

// Applies a PATCH body ({"version": V, "edits": [...]}) to the description at path: 400 for
// a malformed body or an edit applyEdits refuses, 409 with the current version when V is not
// it or when another program writes the file while the edit is made (nothing is written
// then), 500 when the file cannot be read or replaced; else the new text replaces the file
// (temporary file in its folder, fsync, rename, mode kept) and the reply is the new state with
// "undo": the edits that put the bytes back (none when nothing changed).
// The caller keeps two PATCHes from running at once.
ApiReply patchDescription(const std::string& path, const std::string& body);

}  // namespace tourkit
