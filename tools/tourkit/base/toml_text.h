// Values as a description's TOML text writes them, for the tools that write descriptions
// (init's first one, the editor's changes): strings quoted and escaped, numbers in the
// shortest form that reads back as the same double.
#pragma once

#include <string>

namespace tourkit {

// A TOML basic string: quoted, with '"', '\' and control bytes escaped.
std::string tomlString(const std::string& s);

// The shortest decimal that toml++ reads back as exactly v, as std::to_chars writes it ("90",
// "-3", "0.1", "2.5e-07", "5e+14"); a whole number of 1e15 or more without an exponent gets
// ".0", so that TOML does not read an integer too large for it, and negative zero is "-0.0".
// v must be finite.
std::string tomlNumber(double v);

}  // namespace tourkit
