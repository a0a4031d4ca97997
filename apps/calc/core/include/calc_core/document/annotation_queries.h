// Records of the read-only annotation queries: the notes, threads and links
// of a range (with the links that HYPERLINK formulas make) and the threads
// of one sheet, with their JSON forms.
#pragma once

#include <cstdint>
#include <vector>

#include "calc_core/document/sheet_id_json.h"
#include "codec/json/record.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/annotations/hyperlink.h"
#include "model_sheet/annotations/note.h"
#include "model_sheet/annotations/thread.h"

namespace calc_core {

// A cell whose formula is a HYPERLINK call, and where the call leads.
struct FormulaLink {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  model_sheet::annotations::LinkTarget target;
  friend bool operator==(const FormulaLink&, const FormulaLink&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using F = FormulaLink;
    return members("FormulaLink", required("row", &F::row), required("col", &F::col), required("target", &F::target));
  }();
};

// The notes and threads whose cell lies in a range, the hyperlinks that
// overlap it and the formula links inside it, every list in stored order
// (formula links by cell).
struct CellAnnotations {
  engine_formula::SheetId sheet;
  std::vector<model_sheet::annotations::Note> notes;
  std::vector<model_sheet::annotations::Thread> threads;
  std::vector<model_sheet::annotations::Hyperlink> hyperlinks;
  std::vector<FormulaLink> formula_links;
  friend bool operator==(const CellAnnotations&, const CellAnnotations&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using A = CellAnnotations;
    return members("CellAnnotations", required("sheet", &A::sheet), required("notes", &A::notes),
                   required("threads", &A::threads), required("hyperlinks", &A::hyperlinks),
                   required("formulaLinks", &A::formula_links));
  }();
};

// The comment threads of one sheet.
struct SheetThreads {
  engine_formula::SheetId sheet;
  std::vector<model_sheet::annotations::Thread> threads;
  friend bool operator==(const SheetThreads&, const SheetThreads&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("SheetThreads", required("sheet", &SheetThreads::sheet),
                   required("threads", &SheetThreads::threads));
  }();
};

}  // namespace calc_core
