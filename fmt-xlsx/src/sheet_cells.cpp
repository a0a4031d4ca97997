// One finished "c" element into the model: its style, then a formula (shared
// ones moved from their master's tree, never parsed again) or the file's
// cached value as a constant.
#include <cstdint>
#include <string>
#include <utility>

#include "engine_formula/engine/sheet.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/parser/transform.h"
#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/formula.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/sheet_reader.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx {

namespace ef = engine_formula;
using ef::CellContent;
using ef::CellCoord;
using ef::Value;

namespace {

// The largest stored spill a formula the program cannot compute keeps
// (cells); a larger one keeps its first value alone.
constexpr std::uint64_t kMaxHeldSpill = 1u << 20;

constexpr std::uint32_t kLeaves = ef::MAX_ROWS;  // a power of two

std::string_view trimmed(std::string_view s) { return xml::trim(s); }

Error model_error(model_sheet::Error e) { return Error(Error::Model{std::move(e)}); }

// A formula saved without the dynamic-array flag predates dynamic arrays:
// the engine holds it as a legacy formula, which never spills (its implicit
// intersection is also made explicit in the tree).
void mark_legacy_formula(CellContent::Formula& formula) { formula.legacy = true; }

// The stored result of a formula cell, for the types a result can have.
std::optional<Value> cached_result(const CellBuf& cell,
                                   std::span<const std::string> shared_strings) {
  if (!cell.value) return std::nullopt;
  return read::cell_value(cell.cell_type, *cell.value, shared_strings);
}

}  // namespace

std::optional<Value> read::cell_value(std::string_view t, std::string_view v,
                                      std::span<const std::string> shared_strings) {
  if (t == "str") return Value::from_text(xml::decode_x_escapes(v));
  if (t == "b") return Value::from_bool(fmt_ooxml::xml::parse_bool(v).value_or(false));
  if (t == "e") {
    if (auto k = ef::error_from_str(trimmed(v))) return Value::from_error(*k);
    return std::nullopt;
  }
  if (t == "s") {
    const auto index = xml::parse_number<std::uint64_t>(v);
    if (index && *index < shared_strings.size()) return Value::from_text(shared_strings[*index]);
    return std::nullopt;
  }
  const auto x = xml::parse_number<double>(v);
  if (x && std::isfinite(*x)) return Value::number(*x);
  return std::nullopt;
}

// ---- array ranges ------------------------------------------------------------

void ArrayRanges::add(const ef::CellRect& rect) {
  const auto index = static_cast<std::uint32_t>(ranges_.size());
  ranges_.push_back(rect);
  // The canonical nodes of [r0, r1] in a tree over kLeaves rows, walked
  // without recursion.
  struct Span {
    std::uint32_t node, lo, hi;
  };
  std::vector<Span> stack{{1, 0, kLeaves - 1}};
  while (!stack.empty()) {
    const Span s = stack.back();
    stack.pop_back();
    if (rect.r1 < s.lo || s.hi < rect.r0) continue;
    if (rect.r0 <= s.lo && s.hi <= rect.r1) {
      nodes_[s.node].push_back(index);
      continue;
    }
    const std::uint32_t mid = s.lo + (s.hi - s.lo) / 2;
    stack.push_back({s.node * 2 + 1, mid + 1, s.hi});
    stack.push_back({s.node * 2, s.lo, mid});
  }
}

std::optional<ef::CellRect> ArrayRanges::first_holding(std::uint32_t row, std::uint32_t col) const {
  if (ranges_.empty() || row >= kLeaves) return std::nullopt;
  std::optional<std::uint32_t> best;
  std::uint32_t node = 1, lo = 0, hi = kLeaves - 1;
  while (true) {
    if (const auto it = nodes_.find(node); it != nodes_.end()) {
      // Each list is in the order added: its first match is its earliest.
      for (const std::uint32_t i : it->second) {
        if (best && i >= *best) break;
        const ef::CellRect& r = ranges_[i];
        if (r.c0 <= col && col <= r.c1) {
          best = i;
          break;
        }
      }
    }
    if (lo == hi) break;
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (row <= mid) {
      node = node * 2;
      hi = mid;
    } else {
      node = node * 2 + 1;
      lo = mid + 1;
    }
  }
  if (!best) return std::nullopt;
  return ranges_[*best];
}

// ---- the cell ----------------------------------------------------------------

std::optional<std::string_view> SheetLoader::table_context(std::uint32_t row, std::uint32_t col) const {
  if (!table_index) return std::nullopt;
  if (const auto* t = table_index->at(row, col)) return std::string_view(t->name);
  return std::nullopt;
}

bool SheetLoader::tables_resolve(const Expr& tree, std::uint32_t row, std::uint32_t col) const {
  if (!table_names) return false;
  bool all = true;
  (void)tables::map_structured(tree, std::nullopt, [&](tables::RefContext, const ef::StructRef& s) {
    if (s.table) {
      all = all && table_names->contains(ef::value::ascii_lower(*s.table));
    } else {
      all = all && table_context(row, col).has_value();
    }
    return s;
  });
  return all;
}

void SheetLoader::finish_held_spills() {
  for (auto& [anchor, spill] : held_spills) {
    const ef::CellRect& r = spill.range;
    auto array = ef::Array::make(std::size_t{r.r1} - r.r0 + 1, std::size_t{r.c1} - r.c0 + 1, std::move(spill.values));
    if (!array) continue;
    held_results.emplace_back(CellCoord{sheet, anchor.first, anchor.second}, Value::from_array(std::move(*array)));
  }
  held_spills.clear();
}

std::expected<void, Error> SheetLoader::finish_cell(CellBuf& cell) {
  const CellCoord at{sheet, cell.row, cell.col};
  auto cell_note = [&](std::string_view code) {
    return warn::Note(code).with("cell", a1::cell_name(cell.row, cell.col));
  };

  // The index slot that the write of the cell two rows down in this column
  // probes first is fetched now: rows mostly repeat their columns, and on a
  // large sheet that probe misses the cache for nearly every cell, where
  // nothing else hides it.
  if (!cells_ahead) cells_ahead = workbook.engine.sheet(sheet);
  if (cells_ahead && cell.row <= ef::LAST_ROW - 2) cells_ahead->prefetch_entry(cell.row + 2, cell.col);

  // 1. Style first: it stays even when the content is skipped.
  if (cell.format_index < style_ids.size()) {
    const StyleId id = style_ids[cell.format_index];
    if (id != 0) {
      if (auto r = workbook.set_style(at, id); !r) return std::unexpected(model_error(std::move(r.error())));
    }
  }

  // 2-3. The formula, if one can be taken over (its room is made only for
  // cells with one: most cells are constants).
  const std::string* outside_text = nullptr;
  if (cell.formula) {
    std::optional<CellContent::Formula> formula;
    // Whether the program cannot compute what the file stored for it.
    bool held = false;
    // A dynamic-array formula's range as the file stored it.
    std::optional<ef::CellRect> dynamic_range;
    CellFormula& f = *cell.formula;
    const bool blank = trimmed(f.formula_text).empty();
    if (f.formula_type == "dataTable") {
      warn(cell_note("xlsx.formula.dataTable"));
    } else if (f.formula_type == "shared" && blank) {
      if (f.si) {
        const auto it = shared_masters.find(*f.si);
        if (it == shared_masters.end()) {
          warn(cell_note("xlsx.formula.sharedNoMaster").with("index", *f.si));
        } else {
          const Master& m = it->second;
          Expr moved = ef::transform::offset_relative(
              m.tree, static_cast<std::int64_t>(cell.row) - static_cast<std::int64_t>(m.row),
              static_cast<std::int64_t>(cell.col) - static_cast<std::int64_t>(m.col));
          std::string text = "=" + moved.to_string();
          formula = CellContent::Formula{std::move(text), std::move(moved)};
          if (m.legacy) mark_legacy_formula(*formula);
          held = m.held;
        }
      }
    } else if (!blank) {
      std::string text = "=" + xlfn::strip_xlfn_prefixes(f.formula_text);
      // A reference into another workbook reads with its sheet quoted, the
      // form the program shows it in.
      std::optional<std::string> quoted;
      if (f.formula_text.find('[') != std::string::npos) {
        if (auto q = xlfn::quote_other_workbook_sheets(f.formula_text)) quoted = "=" + xlfn::strip_xlfn_prefixes(*q);
      }
      auto parsed = ef::parser::parse(quoted ? *quoted : text);
      if (quoted) {
        if (parsed) {
          text = std::move(*quoted);
        } else {
          parsed = ef::parser::parse(text);
        }
      }
      if (!parsed) {
        // One that refers into another workbook is kept as read, over the
        // result the file stored (step 6).
        if (f.formula_type != "array" && xlfn::refers_to_other_workbook(f.formula_text)) {
          outside_text = &f.formula_text;
        } else {
          warn(cell_note("xlsx.formula.unsupported").with("formula", text).with("error", parsed.error().to_string()));
        }
      } else {
        // The parsed tree is rewritten in place: most formulas need no
        // rewrite, and the text is printed again only after one.
        Expr tree = std::move(*parsed);
        bool rewritten = dynarray::from_file_in_place(tree);
        // Structured references in the display form of the table holding
        // the cell (a bracket first: most formulas need no walk).
        const bool structured = f.formula_text.find('[') != std::string::npos && tables::has_structured(tree);
        if (structured) tree = tables::map_structured(tree, table_context(cell.row, cell.col), &tables::to_display_refs);
        const bool array = f.formula_type == "array";
        // An array formula without cell metadata predates dynamic arrays: it
        // fills its range (the rows and columns from its own cell) and never
        // spills past it.
        std::uint32_t array_rows = 0, array_cols = 0;
        if (array) {
          ef::CellRect range{cell.row, cell.col, cell.row, cell.col};
          if (f.ref) {
            if (auto r = a1::parse_range(*f.ref)) range = *r;
          }
          array_ranges.add(range);
          if (cell.cell_metadata) dynamic_range = range;
          if (!cell.cell_metadata) {
            const bool from_here = range.r0 == cell.row && range.c0 == cell.col;
            array_rows = from_here ? range.r1 - range.r0 + 1 : 1;
            array_cols = from_here ? range.c1 - range.c0 + 1 : 1;
          }
        } else {
          rewritten = dynarray::legacy_intersection_in_place(tree) || rewritten;
        }
        if (structured || rewritten) text = "=" + tree.to_string();
        const bool legacy = !array || !cell.cell_metadata;
        // A function it does not have, or a reference into another workbook
        // (a quoted "'[1]Prices'!A1" parses as a sheet of that name).
        held = xlfn::calls_unknown_function(tree) ||
               (f.formula_text.find('[') != std::string::npos && xlfn::refers_to_other_workbook(f.formula_text));
        if (f.formula_type == "shared" && f.si)
          shared_masters.insert_or_assign(*f.si, Master{tree, cell.row, cell.col, legacy, held});
        formula = CellContent::Formula{std::move(text), std::move(tree)};
        if (legacy) mark_legacy_formula(*formula);
        formula->array_rows = array_rows;
        formula->array_cols = array_cols;
      }
    }
    // 5. A formula (step 4 never drops one): its cached value is not used,
    // but for one over tables, which the program cannot compute yet, and
    // one that calls a function the program does not have or reads another
    // workbook.
    if (formula) {
      if (held) {
        auto result = cached_result(cell, shared_strings);
        const auto r = dynamic_range;
        const std::uint64_t area =
            r ? (std::uint64_t{r->r1} - r->r0 + 1) * (std::uint64_t{r->c1} - r->c0 + 1) : 1;
        if (area > 1 && area <= kMaxHeldSpill && r->r0 == cell.row && r->c0 == cell.col) {
          // Its spill is the file's too: the cells of the range fill it in.
          HeldSpill spill{*r, std::vector<Value>(static_cast<std::size_t>(area))};
          if (result) spill.values[0] = std::move(*result);
          held_spills.insert_or_assign({cell.row, cell.col}, std::move(spill));
        } else if (result) {
          held_results.emplace_back(at, std::move(*result));
        }
      }
      // A structured reference has a bracket: most formulas need no walk.
      if (formula->text.find('[') != std::string::npos && dynarray::contains_structured_refs(formula->expr) &&
          !tables_resolve(formula->expr, cell.row, cell.col)) {
        if (auto result = cached_result(cell, shared_strings)) {
          // The engine holds it too, so that the result goes with the
          // formula wherever an edit moves it.
          if (!held) held_results.emplace_back(at, *result);
          kept_results.push_back(
              KeptResult{sheet, cell.row, cell.col, formula->text, std::move(*result)});
        }
      }
      if (auto r = workbook.set_content(at, CellContent(std::move(*formula))); !r)
        return std::unexpected(model_error(std::move(r.error())));
      return {};
    }
  }

  // 4. Inside an array range other than at its top-left cell: the cached
  // value belongs to the array formula.
  if (!array_ranges.empty()) {
    if (auto r = array_ranges.first_holding(cell.row, cell.col); r && !(r->r0 == cell.row && r->c0 == cell.col)) {
      if (!held_spills.empty()) {
        const auto it = held_spills.find({r->r0, r->c0});
        if (it != held_spills.end() && it->second.range.r1 == r->r1 && it->second.range.c1 == r->c1) {
          if (auto v = cached_result(cell, shared_strings)) {
            const std::size_t cols = std::size_t{r->c1} - r->c0 + 1;
            it->second.values[(std::size_t{cell.row} - r->r0) * cols + (cell.col - r->c0)] = std::move(*v);
          }
        }
      }
      return {};
    }
  }

  // 6. A constant from the cached value.
  std::optional<Value> value;
  // The type by its few spellings, read once.
  enum class Type : std::uint8_t { Number, Shared, Str, Inline, Bool, Error, Date };
  const Type type = [t = std::string_view(cell.cell_type)] {
    if (t.size() == 1) {
      switch (t[0]) {
        case 's': return Type::Shared;
        case 'b': return Type::Bool;
        case 'e': return Type::Error;
        case 'd': return Type::Date;
        default: return Type::Number;
      }
    }
    if (t == "str") return Type::Str;
    if (t == "inlineStr") return Type::Inline;
    return Type::Number;  // "n" and any other spelling
  }();
  if (type == Type::Inline) {
    if (cell.inline_text) {
      value = Value::from_text(xml::decode_x_escapes(*cell.inline_text));
    } else if (cell.value) {
      value = Value::from_text(xml::decode_x_escapes(*cell.value));
    }
  } else if (type == Type::Date) {
    warn(cell_note("xlsx.cell.isoDate"));
    if (cell.value) value = Value::from_text(*cell.value);
  } else if (cell.value) {
    const std::string& v = *cell.value;
    if (type == Type::Str) {
      value = Value::from_text(xml::decode_x_escapes(v));
    } else if (type == Type::Bool) {
      value = Value::from_bool(fmt_ooxml::xml::parse_bool(v).value_or(false));
    } else if (type == Type::Error) {
      if (auto k = ef::error_from_str(trimmed(v))) {
        // "#VALUE!" with a rich error behind its "vm" is that error
        // ("#CALC!" is stored so).
        if (*k == ef::ErrorKind::Value && cell.vm && value_errors) {
          if (const auto it = value_errors->find(*cell.vm); it != value_errors->end()) k = it->second;
        }
        if (*k == ef::ErrorKind::Value && cell.vm && cell_images && cell_images->contains(*cell.vm))
          cell_pictures.push_back(CellPicture{cell.row, cell.col, *cell.vm});
        value = Value::from_error(*k);
      } else {
        warn(cell_note("xlsx.cell.unknownError").with("value", v));
        value = Value::from_text(v);
      }
    } else if (type == Type::Shared) {
      const std::string_view t = trimmed(v);
      bool plain = !t.empty();
      for (std::size_t i = 0; i < t.size() && plain; ++i) plain = (t[i] >= '0' && t[i] <= '9') || (i == 0 && t[i] == '+');
      if (plain && t != "+") {
        if (auto index = xml::parse_number<std::uint64_t>(t)) {
          if (*index < shared_strings.size()) {
            if (shared_values.empty()) shared_values.resize(shared_strings.size());
            Value& text = shared_values[*index];
            if (text.is_empty()) text = Value::from_text(shared_strings[*index]);
            value = text;
          } else {
            warn(cell_note("xlsx.cell.sharedStringRange").with("index", *index));
          }
        }
      }
    } else {
      const std::string_view t = trimmed(v);
      if (!t.empty()) {
        auto x = xml::parse_number<double>(t);
        if (x && std::isfinite(*x)) {
          value = Value::number(*x);
        } else {
          warn(cell_note("xlsx.cell.invalidNumber").with("value", t));
        }
      }
    }
  }
  if (!value) return {};
  if (outside_text) kept_formulas.push_back(KeptFormula{sheet, cell.row, cell.col, *outside_text, *value});
  if (auto r = workbook.set_content(at, CellContent::constant(std::move(*value))); !r)
    return std::unexpected(model_error(std::move(r.error())));
  return {};
}

}  // namespace fmt_xlsx
