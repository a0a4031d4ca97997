// The part of joining PDFs that reads qpdf's headers, in a unit of its own
// compiled as C++17: those headers hold a vector of a class inside that
// class's own definition, which the constexpr destructors of C++20 and later
// make clang refuse. Only standard strings and vectors cross it.
#pragma once

#include <string>
#include <vector>

namespace calc_shell::pdf::detail {

// Writes the pages of the PDF files `parts`, in order, into the file `out`;
// answers the error's text, empty when it was written.
std::string join_with_qpdf(const std::vector<std::string>& parts, const std::string& out);

}  // namespace calc_shell::pdf::detail
