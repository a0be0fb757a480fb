// The limits a TOML text is held against before toml++ reads it: a description, and build's
// about file in a tour's data/, which may come from anyone.
#pragma once

#include <string>

namespace tourkit {

// Where a value stands in a TOML text, for messages.
struct SourcePlace {
  int line = 0;    // from 1; 0 when unknown
  int column = 0;  // from 1
};

// The first place where text breaks a limit that keeps toml++ safe to run on it, with what is
// wrong; true when none does. A dotted key of more than 64 parts would exhaust the parser's
// stack, and a NUL byte, which toml++ takes inside a string, would cut a name short.
bool withinParserLimits(const std::string& text, SourcePlace& place, std::string& what);

}  // namespace tourkit
