// Row conditions of view columns: a two-character operator ("*=", "*^", "*>", "*<" must hold;
// "+=", "+^", "+>", "+<" one of them must hold) and a comparison text; "(" starts a comment.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qorda {

// Tests condition against the column's value v and updates the row's accumulator (0 at the start
// of a row; the row is kept when it ends at or below 0). The condition is cut before its first "("
// in place, as the column table keeps it. replace resolves the placeholders of the comparison text.
// Returns false when an AND condition failed: the row is rejected at once.
bool testCondition(std::string& condition, std::string_view v, int& accumulator,
                   const std::function<std::string(std::string)>& replace);

}  // namespace qorda
