// Evaluates the formulas of cross-check tables with this program's engine and
// prints one result per formula, for crosscheck.py to compare with another
// spreadsheet's results. Output lines: "<file>:<line>\t<kind>\t<value>", kind
// n (number, 17 digits), t (text, \\ \t \n escaped), b (1 or 0), e (error
// text) or a (an array, not compared).
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "case_file.h"

namespace {

using namespace engine_formula;
using engine_formula::testing::CaseBook;

// The column the script puts formula k into, at row k + 1; far from the
// setup cells.
constexpr std::uint32_t kFormulaCol = 701;  // ZZ

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string result_line(const Value& v) {
  if (const double* n = v.if_number()) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, *n);
    return "n\t" + std::string(buf, r.ptr);
  }
  if (const std::string* t = v.if_text()) return "t\t" + escaped(*t);
  if (const bool* b = v.if_bool()) return std::string("b\t") + (*b ? "1" : "0");
  if (const ErrorKind* e = v.if_error()) return "e\t" + std::string(error_text(*e));
  if (v.is_array()) return "a\t";
  return "n\t0";
}

int run_table(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  CaseBook book;
  std::string line;
  std::size_t number = 0;
  std::uint32_t formulas = 0;
  int status = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const std::string where = std::string(path) + ":" + std::to_string(number);
    if (line.front() == '=') {
      // A tab ends the formula; what follows (a row's tolerance) is for the
      // comparison alone.
      line = line.substr(0, line.find('\t'));
      const CellCoord cell{SheetId{0}, formulas++, kFormulaCol};
      auto v = book.evaluate(line, cell);
      if (!v) {
        std::fprintf(stderr, "%s: %s\n", where.c_str(), v.error().c_str());
        status = 1;
        continue;
      }
      std::printf("%s\t%s\n", where.c_str(), result_line(*v).c_str());
      continue;
    }
    const std::size_t colon = line.find(": ");
    auto cell = colon == std::string::npos
                    ? std::nullopt
                    : engine_formula::testing::parse_cell(std::string_view(line).substr(0, colon));
    if (!cell) {
      std::fprintf(stderr, "%s: neither a formula nor a setup cell\n", where.c_str());
      status = 1;
      continue;
    }
    if (auto r = book.set(*cell, std::string_view(line).substr(colon + 2)); !r) {
      std::fprintf(stderr, "%s: %s\n", where.c_str(), r.error().c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) status |= run_table(argv[i]);
  return status;
}
