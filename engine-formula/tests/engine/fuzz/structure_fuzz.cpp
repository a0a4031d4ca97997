// Edit sequences that change the shape of a workbook: typed input on three
// sheets, row and column edits (banded too), sheet operations and defined
// names. After every step reports must be sorted, every stored formula must
// be registered in the graph and nothing else, and every sheet's used range
// must match its stored cells.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine_formula/engine/engine.h"
#include "steps.h"

namespace {

using namespace engine_formula;
using fuzz::require;

// The check runs inside open batches and in manual mode too, so none of these rules may wait for a
// recalculation.
void check(const Engine& e, const Recalc& r) {
  fuzz::check_report(r);
  std::size_t formulas = 0;
  for (std::uint32_t i = 0; i < e.sheets().size(); ++i) {
    const SheetId s{i};
    std::optional<UsedRange> used;
    for (const auto& [cell, content] : e.cells(s)) {
      // Removed sheets keep their index in sheets(), so the loop still visits them; a single cell
      // stored there aborts.
      require(!e.sheets()[i].removed);
      fuzz::extend(used, cell);
      if (content->is_formula()) {
        ++formulas;
        require(e.graph().is_formula(cell));
      }
    }
    // A sheet without stored cells leaves used empty, and the engine must then report no range
    // either.
    require(e.used_range(s) == used);
  }
  // Each stored formula was found in the graph above, so equal counts rule out leftover entries
  // for cells that hold no formula.
  require(e.graph().formula_count() == formulas);
  require(e.sheet_order().size() >= 1);
}

// The first byte: a sheet (bits 6-7) and one of 8 x 8 cells.
CellCoord pick(std::uint8_t b) {
  // Bits 6-7 give 0 to 3 and 3 wraps to sheet 0; 0x41 is sheet 1, row 0, column 1. Sheets added by
  // later steps are never picked, though check still walks them.
  return CellCoord{SheetId{static_cast<std::uint32_t>((b >> 6) % 3)},
                   static_cast<std::uint32_t>((b >> 3) & 7), static_cast<std::uint32_t>(b & 7)};
}

// Reads leading digits only: "12ab" gives 12, and "" or "x" gives 0. Capping at every digit keeps
// the next n * 10 + 9 within 32 bits, at most 20,000,009.
std::uint32_t number(std::string_view text) {
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = std::min<std::uint32_t>(n * 10 + static_cast<std::uint32_t>(c - '0'), 2'000'000);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine e;
  (void)e.add_sheet("Sheet2");
  (void)e.add_sheet("Sheet3");
  fuzz::for_each_step(data, size, [&](const fuzz::Step& step) {
    const CellCoord cell = pick(step.cell);
    const std::string_view text = step.text;
    const std::uint32_t n = number(text);
    Recalc r;
    // A refused edit leaves r an empty report, and the state is checked all the same.
    auto take = [&](auto res) {
      if (res) r = *res;
    };
    switch (step.op) {
      case 'r': take(e.insert_rows(cell.sheet, cell.row, n)); break;
      case 'R': take(e.delete_rows(cell.sheet, cell.row, n)); break;
      case 'c': take(e.insert_cols(cell.sheet, cell.col, n)); break;
      case 'C': take(e.delete_cols(cell.sheet, cell.col, n)); break;
      case 'd': take(e.shift_cells(cell.sheet, {StructuralOp::Kind::InsertRows, cell.row, n}, cell.col, cell.col + 1)); break;
      case 'D': take(e.shift_cells(cell.sheet, {StructuralOp::Kind::DeleteCols, cell.col, n}, cell.row, cell.row + 2)); break;
      case '+': {
        auto res = e.add_sheet(text);
        if (res) r = res->recalc;
        break;
      }
      case '-': take(e.remove_sheet(cell.sheet)); break;
      case '~': {
        auto res = e.rename_sheet(cell.sheet, text);
        if (res) r = res->recalc;
        break;
      }
      case '>': take(e.move_sheet(cell.sheet, n)); break;
      // The same text serves twice: "2x" passes "2x" and n = 2.
      case '<': take(e.restore_sheet(cell.sheet, text, n)); break;
      case '*': {
        auto res = e.duplicate_sheet(cell.sheet, text);
        if (res) r = res->recalc;
        break;
      }
      case 'N': {
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) break;
        // The lowest bit of the cell byte, also the lowest of the column, chooses the scope. The
        // text splits at its first '=', which stays with the second part: "T=A1" gives "T" and
        // "=A1".
        const NameScope scope = (step.cell & 1) ? NameScope::sheet_scope(cell.sheet) : NameScope::workbook();
        take(e.insert_name(cell.row, text.substr(0, eq), scope, text.substr(eq)));
        break;
      }
      case 'X': take(e.remove_name(text, NameScope::workbook())); break;
      case 'b': e.begin_batch(); break;
      case 'e': r = e.end_batch(); break;
      case 'm': r = e.set_manual(!e.is_manual()); break;
      default: take(e.set_input(cell, text)); break;
    }
    check(e, r);
  });
  // Closes a batch the input left open, so its pending work is checked as well.
  check(e, e.end_batch());
  return 0;
}
