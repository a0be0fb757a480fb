// Findings: what the authors' tools have to say about a tour, as values, printed in one
// place, in the form compilers use (path:line: severity: message) or as one JSON document.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class Severity { Warning, Error };

struct Finding {
  std::string path;  // as the program opens it, relative to the tour's directory
  int line = 0;      // from 1; 0 when the finding is about the file as a whole
  Severity severity = Severity::Error;
  std::string code;     // a short stable name of the kind of finding, e.g. "missing-file"
  std::string message;  // one line
};

// "data/hall/info.rm:7: error: message" (no ":7" when the line is 0).
std::string formatFinding(const Finding& finding);

// "N errors, M warnings", with singulars where they fit.
std::string findingSummary(const std::vector<Finding>& findings);

// One JSON document: {"findings": [{"path", "line", "severity", "message", "code"}...],
// "errors": N, "warnings": M}. Strings are escaped so any byte of a name survives.
std::string findingsJson(const std::vector<Finding>& findings);
