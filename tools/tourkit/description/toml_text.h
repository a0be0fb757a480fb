// Values as a description's TOML text writes them, for the tools that write descriptions
// (init's first one, the editor's changes): strings quoted and escaped, numbers in the
// shortest form that reads back as the same double.
#pragma once

#include <string>

namespace tourkit {

// A TOML basic string: quoted, with '"', '\' and control bytes escaped.
std::string tomlString(const std::string& s);

// The shortest decimal that toml++ reads back as exactly v: an integer ("90", "-3") when v is
// a whole number below 1e15, else a float ("0.1", "2.5e-07", "1e+20", "-0.0"). v must be
// finite.
std::string tomlNumber(double v);

}  // namespace tourkit
