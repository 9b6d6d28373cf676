// The components of a registry key path: "\"-separated, empty components ignored, so that
// "A\\B\" and "\A\B" name the same key as "A\B". For UTF-8 paths and for the Wine store's
// UTF-16 ones.
#pragma once

#include <string_view>
#include <vector>

namespace qorda {

// Calls visit(component) for each component in order until it returns false; false then.
template <class Char, class Visit>
bool forEachKeyPathPart(std::basic_string_view<Char> path, Visit visit) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(Char('\\'), start);
        if (end == std::basic_string_view<Char>::npos) end = path.size();
        if (end > start && !visit(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// The components, as views into path.
template <class Char>
std::vector<std::basic_string_view<Char>> keyPathParts(std::basic_string_view<Char> path) {
    std::vector<std::basic_string_view<Char>> parts;
    // One allocation, not one per doubling: paths are split for every key a view opens.
    size_t separators = 0;
    for (Char c : path) separators += c == Char('\\');
    parts.reserve(separators + 1);
    forEachKeyPathPart(path, [&](std::basic_string_view<Char> part) {
        parts.push_back(part);
        return true;
    });
    return parts;
}

}  // namespace qorda
