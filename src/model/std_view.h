// The built-in view catalogue: ready-made view definitions addressed by number.
#pragma once

#include <cstdint>
#include <string>

namespace qorda {

// Entry 0 answers the number of views, "7", whatever titleOnly says. Entries 1 to 7 and 99
// give their title when titleOnly is true, else their definition line. Any other number: "".
std::string StdView(int16_t number, bool titleOnly = false);

// The definition a new view window starts with: entry 1 with its column 0 written
// "106,<Key>,Key," (an empty condition field). It parses to the same column table as entry 1.
std::string DefaultViewDefinition();

}  // namespace qorda
