// The registered controls source: class keys that are controls (and, in the detailed list,
// classes with a type library), written straight into a view's grid.
#pragma once

#include <string>

namespace qorda {

// Lower case, one pair of enclosing quotes dropped, every "\"-separated component capitalised.
void ProperPath(std::string& path);

}  // namespace qorda
