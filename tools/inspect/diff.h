// `vornel diff A B`: which facts differ between two machines and, for two captures, which of
// the sources behind them changed. Pure: texts in, a report out, so every rule is tested
// without a file or a machine.
//
// A side is a machine file from `vornel capture` (its sources, and the library's answers
// when the capture was not masked) or the output of `vornel --json` (the flat form of
// `--json=1`, or a later form with its "facts" object of value and source).
#pragma once

#include <string>
#include <vector>

namespace vornel::inspect::diff {

struct Side {
  std::string name;  // how the report names it (the file's path)
  std::string text;  // its contents
};

struct DiffReport {
  bool readable = false;  // false: `error` says which side is not a machine file or facts
  std::string error;
  bool differ = false;
  std::string text;  // one line a difference, or a line saying there is none
};

DiffReport Compare(const Side& before, const Side& after);

}  // namespace vornel::inspect::diff
