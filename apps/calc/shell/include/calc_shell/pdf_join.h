// calc_shell::pdf: one PDF of several, their pages in order. A long export
// prints its pages in several web views at once, each into a file of its
// own, and these are joined into the file the user asked for.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "calc_shell/files.h"

namespace calc_shell::pdf {

// Writes the pages of `parts`, in order, into `target` (their streams copied
// as they are, not compressed again). On failure the error names what could
// not be read or written, and `target` is left as it was.
[[nodiscard]] std::expected<void, std::string> join_pdfs(const std::vector<Path>& parts, const Path& target);

}  // namespace calc_shell::pdf
