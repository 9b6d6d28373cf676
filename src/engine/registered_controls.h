// The registered controls source: class keys that are controls (and, in the detailed list,
// classes with a type library), written straight into a view's grid.
#pragma once

#include <functional>
#include <string>

#include "engine/grid.h"

namespace qorda {

class Computers;

// The caption of the registered controls view of a computer ("" is the local one).
std::string registeredControlsCaption(const std::string& computer, bool detailed);

// Writes the registered controls of a computer into the grid, a header row first; shaped is
// called whenever the table took a new shape. Returns the number of controls written.
int FillClasses(Grid& grid, Computers& computers, const std::string& computer, bool detailed,
                const std::function<void()>& shaped);

// Lower case, one pair of enclosing quotes dropped, every "\"-separated component capitalised.
void ProperPath(std::string& path);

}  // namespace qorda
