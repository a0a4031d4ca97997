// Workbook::consolidate_plan: reads the sources (their stored cells only,
// clipped to each sheet's used part), gives every row and column a slot, and
// lays out the result block. Sizes are counted before anything is gathered,
// so a hostile request (whole sheets of labels) is refused, not built.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "model_sheet/consolidate/consolidate.h"
#include "model_sheet/names/names.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

using consolidate::Entry;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::Value;

namespace {

// One source cell met in the result cell (row slot, column slot).
struct Gathered {
  std::uint64_t slot = 0;  // row slot << 32 | column slot
  CellCoord cell;
  Value value;
};

// The running summary of one result cell for the functions that need no
// list of the values: the same sums, in the same order, as applying the
// function to the list, without keeping millions of cells.
struct Running {
  std::uint32_t values = 0;  // non-empty values met
  std::uint32_t nums = 0;    // numbers and booleans among them
  double sum = 0;
  double product = 1;
  double max = -std::numeric_limits<double>::infinity();
  double min = std::numeric_limits<double>::infinity();

  void add(const Value& v) {
    ++values;
    double x = 0;
    if (const double* n = v.if_number()) x = *n;
    else if (const bool* b = v.if_bool()) x = *b ? 1.0 : 0.0;
    else return;
    ++nums;
    sum += x;
    product *= x;
    max = std::max(max, x);
    min = std::min(min, x);
  }
  // What consolidate::apply gives for the list these values came from.
  std::optional<Value> result(consolidate::ConsolidateFunction f) const {
    using F = consolidate::ConsolidateFunction;
    if (values == 0) return std::nullopt;
    if (f == F::Count) return Value::number(static_cast<double>(values));
    if (f == F::CountNums) return Value::number(static_cast<double>(nums));
    if (nums == 0) {
      if (f == F::Sum || f == F::Max || f == F::Min || f == F::Product) return Value::number(0);
      return Value::from_error(engine_formula::ErrorKind::Div0);
    }
    switch (f) {
      case F::Sum: return Value::number(sum);
      case F::Average: return Value::number(sum / static_cast<double>(nums));
      case F::Max: return Value::number(max);
      case F::Min: return Value::number(min);
      case F::Product: return Value::number(product);
      case F::Count:
      case F::CountNums:
      case F::StdDev:
      case F::StdDevP:
      case F::Var:
      case F::VarP: break;
    }
    return std::nullopt;
  }
};

// Whether the function's result follows from a Running summary.
bool runs(consolidate::ConsolidateFunction f) {
  using F = consolidate::ConsolidateFunction;
  return f == F::Sum || f == F::Count || f == F::Average || f == F::Max || f == F::Min || f == F::Product ||
         f == F::CountNums;
}

// A source clipped to its sheet's used part, without its label row and column.
struct Clipped {
  RangeRef source;
  std::uint32_t first_row = 0, first_col = 0, last_row = 0, last_col = 0;
};

}  // namespace

namespace {

// A label as the cell shows it: a text under the General format shows as
// itself, so only other cells need the number-format service.
std::string label_text(const Workbook& wb, const CellCoord& cell, const CellContent& content) {
  if (const Value* v = content.if_value())
    if (const std::string* t = v->if_text(); t && !wb.style(cell).number_format) return *t;
  return wb.display_text(cell);
}

}  // namespace

std::expected<std::vector<Entry>, Error> Workbook::consolidate_plan(const consolidate::ConsolidateSpec& spec,
                                                                    const CellCoord& destination) const {
  const auto invalid = [] { return std::unexpected(Error::of(Error::Kind::InvalidRange)); };
  if (spec.sources.empty()) return invalid();
  if (spec.links)
    for (const RangeRef& s : spec.sources)
      if (s.sheet == destination.sheet)
        return std::unexpected(Error::with_detail(
            Error::Kind::InvalidRule, "links cannot be created when the source and destination are on the same sheet"));
  const std::uint32_t top = spec.top_row ? 1 : 0;
  const std::uint32_t left = spec.left_col ? 1 : 0;

  // Clip every source and count its data cells before reading any.
  std::vector<Clipped> clipped;
  clipped.reserve(spec.sources.size());
  std::uint64_t data_cells = 0;
  for (const RangeRef& s : spec.sources) {
    Clipped c{s, s.r0 + top, s.c0 + left, 0, 0};
    if (std::uint64_t{s.r0} + top > s.r1 || std::uint64_t{s.c0} + left > s.c1) return invalid();
    const auto used = used_range(s.sheet);
    const std::uint32_t used_row = used ? used->last_row : s.r0;
    const std::uint32_t used_col = used ? used->last_col : s.c0;
    c.last_row = std::min(std::max(used_row, c.first_row), s.r1);
    c.last_col = std::min(std::max(used_col, c.first_col), s.c1);
    data_cells += std::uint64_t{c.last_row - c.first_row + 1} * (c.last_col - c.first_col + 1);
    if (data_cells > consolidate::kMaxCells) return std::unexpected(Error::of(Error::Kind::RangeTooLarge));
    clipped.push_back(c);
  }

  consolidate::LabelSlots row_labels, col_labels;
  std::uint64_t row_count = 0, col_count = 0;
  std::vector<Gathered> gathered;
  // Without links, the functions that need no list keep a running summary
  // per result cell (row slot, then column slot) instead of every cell.
  // They lie in one flat table, a row slot's `stride` places together
  // (every column slot a row can have), grown as row slots appear; a table
  // that could pass the cell bound takes the list path instead.
  std::uint64_t stride = 0, row_slots = 0;
  for (const Clipped& c : clipped) {
    const std::uint64_t width = c.last_col - c.first_col + 1ULL, height = c.last_row - c.first_row + 1ULL;
    stride = spec.top_row ? stride + width : std::max(stride, width);
    row_slots = spec.left_col ? row_slots + height : std::max(row_slots, height);
  }
  const bool running = !spec.links && runs(spec.function) && row_slots * stride <= consolidate::kMaxCells;
  std::vector<Running> summaries;
  std::vector<std::uint32_t> col_slot;
  for (const Clipped& c : clipped) {
    const SheetId sheet = c.source.sheet;
    col_slot.assign(c.last_col - c.first_col + 1, 0);
    std::uint32_t widest = 0;
    for (std::uint32_t col = c.first_col; col <= c.last_col; ++col) {
      std::uint32_t slot = col - c.first_col;
      if (spec.top_row) {
        const CellCoord label{sheet, c.source.r0, col};
        const CellContent& held = content(label);
        slot = static_cast<std::uint32_t>(col_labels.slot(held.is_empty() ? std::string() : label_text(*this, label, held)));
      }
      col_slot[col - c.first_col] = slot;
      widest = std::max(widest, slot + 1);
    }

    // The rows that take part, each with its slot, in row order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;  // (row, slot)
    std::vector<CellItem> data;
    if (spec.left_col) {
      // The labels first, then their slots, each label's place in the index
      // fetched a few labels ahead.
      // One walk over the label column and the data: the data cells are
      // kept for the pass below, so no row is looked up twice.
      std::vector<std::pair<std::uint32_t, std::string>> texts;
      auto walk = cells_in(RangeRef(sheet, c.first_row, c.source.c0, c.last_row, c.last_col));
      while (auto item = walk.next()) {
        if (!item->content || item->content->is_empty()) continue;
        if (item->coord.col != c.source.c0) {
          data.push_back(*item);
          continue;
        }
        std::string text = label_text(*this, item->coord, *item->content);
        if (text.empty()) continue;
        texts.emplace_back(item->coord.row, std::move(text));
      }
      // Each label is folded and hashed once, when its place is fetched,
      // and kept in a ring until its slot is taken.
      constexpr std::size_t kAhead = 16;
      std::array<consolidate::LabelSlots::Folded, kAhead> ring;
      rows.reserve(texts.size());
      for (std::size_t i = 0; i < texts.size() && i < kAhead; ++i) consolidate::LabelSlots::fold(texts[i].second, ring[i]);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t slot = row_labels.slot(texts[i].second, ring[i % kAhead]);
        rows.emplace_back(texts[i].first, static_cast<std::uint32_t>(slot));
        if (i + kAhead < texts.size()) {
          consolidate::LabelSlots::Folded& next = ring[i % kAhead];
          consolidate::LabelSlots::fold(texts[i + kAhead].second, next);
          row_labels.prefetch(next);
        }
      }
      for (const auto& [row, slot] : rows) row_count = std::max<std::uint64_t>(row_count, slot + 1ULL);
    } else {
      row_count = std::max<std::uint64_t>(row_count, c.last_row - c.first_row + 1ULL);
    }
    const bool any_row = spec.left_col ? !rows.empty() : true;
    if (any_row) col_count = std::max<std::uint64_t>(col_count, widest);

    // The data cells, row by row, left to right: the order the slots' lists
    // keep (read above with the labels, or walked here).
    std::optional<CellWalk> walk;
    if (!spec.left_col) walk.emplace(cells_in(RangeRef(sheet, c.first_row, c.first_col, c.last_row, c.last_col)));
    std::size_t next_data = 0;
    const auto next_item = [&]() -> std::optional<CellItem> {
      if (walk) return walk->next();
      if (next_data < data.size()) return data[next_data++];
      return std::nullopt;
    };
    std::size_t at = 0;  // the next entry of `rows` to match
    while (auto item = next_item()) {
      if (!item->content) continue;
      const CellCoord& cell = item->coord;
      // A constant's value is its content; only other cells are looked up.
      const Value* constant = item->content->if_value();
      Value v = constant ? *constant : value(cell);
      if (v.is_empty()) continue;
      std::uint32_t rslot = cell.row - c.first_row;
      if (spec.left_col) {
        while (at < rows.size() && rows[at].first < cell.row) ++at;
        if (at == rows.size() || rows[at].first != cell.row) continue;
        rslot = rows[at].second;
      }
      const std::uint32_t cslot = col_slot[cell.col - c.first_col];
      if (running) {
        // The summaries of rows a few on are fetched ahead: row slots
        // follow the labels, in no order the cache can follow.
        constexpr std::size_t kAhead = 8;
        if (spec.left_col && at + kAhead < rows.size())
          if (const std::uint64_t ahead = rows[at + kAhead].second * stride; ahead < summaries.size())
            __builtin_prefetch(&summaries[static_cast<std::size_t>(ahead)]);
        const std::size_t place = static_cast<std::size_t>(rslot * stride + cslot);
        if (place >= summaries.size())
          summaries.resize(std::min<std::uint64_t>(std::max(place + 1, summaries.size() * 2), row_slots * stride));
        summaries[place].add(v);
        continue;
      }
      gathered.push_back(Gathered{(std::uint64_t{rslot} << 32) | cslot, cell, std::move(v)});
    }
  }

  if (spec.top_row) col_count = std::max<std::uint64_t>(col_count, col_labels.labels().size());
  if (spec.left_col) row_count = std::max<std::uint64_t>(row_count, row_labels.labels().size());

  // Everything written must lie in the grid and the block stay bounded.
  const std::uint64_t dr = destination.row, dc = destination.col;
  if (dr > LAST_ROW || dc > LAST_COL) return invalid();
  const bool block = row_count > 0 && col_count > 0;
  if (block && row_count * col_count > consolidate::kMaxCells)
    return std::unexpected(Error::of(Error::Kind::RangeTooLarge));
  const std::uint64_t rows_out = std::max<std::uint64_t>(row_count, spec.left_col ? row_labels.labels().size() : 0);
  const std::uint64_t cols_out = std::max<std::uint64_t>(col_count, spec.top_row ? col_labels.labels().size() : 0);
  if (rows_out > 0 && dr + top + rows_out - 1 > LAST_ROW) return invalid();
  if (cols_out > 0 && dc + left + cols_out - 1 > LAST_COL) return invalid();

  // The slots' lists in slot order, each keeping the order it was visited in:
  // a counting sort over the block's cells (bounded above), which moves each
  // gathered cell once where a comparison sort of millions moves it many times.
  if (block && !gathered.empty()) {
    const auto dense = [&](std::uint64_t slot) { return (slot >> 32) * col_count + (slot & 0xffffffffu); };
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(row_count * col_count) + 1, 0);
    for (const Gathered& g : gathered) ++starts[dense(g.slot) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    if (spec.links)
      for (std::size_t i = 1; i < starts.size(); ++i)
        if (starts[i] - starts[i - 1] > consolidate::kMaxLinkRefs)
          return std::unexpected(Error::with_detail(Error::Kind::InvalidRule,
                                                    "a link formula cannot refer to more than 255 cells"));
    std::vector<Gathered> sorted(gathered.size());
    for (Gathered& g : gathered) sorted[starts[dense(g.slot)]++] = std::move(g);
    gathered = std::move(sorted);
  }

  std::vector<Entry> out;
  const auto at = [](std::uint64_t r, std::uint64_t c) {
    return std::pair{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)};
  };
  const auto add = [&](std::uint64_t r, std::uint64_t c, std::string input) {
    const auto [row, col] = at(r, c);
    out.push_back(Entry{row, col, std::move(input)});
  };
  if (spec.top_row) {
    const auto& labels = col_labels.labels();
    for (std::size_t i = 0; i < labels.size(); ++i)
      add(dr, dc + left + i, consolidate::input_of(Value::from_text(labels[i])));
  }
  if (spec.top_row && spec.left_col) add(dr, dc, "");
  if (spec.left_col) {
    const auto& labels = row_labels.labels();
    for (std::size_t i = 0; i < labels.size(); ++i)
      add(dr + top + i, dc, consolidate::input_of(Value::from_text(labels[i])));
  }
  if (block) {
    out.reserve(out.size() + row_count * col_count);
    std::vector<Value> values;
    std::size_t g = 0;
    for (std::uint64_t i = 0; i < row_count; ++i) {
      for (std::uint64_t j = 0; j < col_count; ++j) {
        const std::uint64_t key = (i << 32) | j;
        while (g < gathered.size() && gathered[g].slot < key) ++g;
        std::size_t end = g;
        while (end < gathered.size() && gathered[end].slot == key) ++end;
        std::string text;
        if (running) {
          if (const std::uint64_t place = i * stride + j; j < stride && place < summaries.size())
            if (auto v = summaries[place].result(spec.function)) text = consolidate::input_of(*v);
        } else if (end > g && spec.links) {
          text = "=" + std::string(consolidate::link_function_name(spec.function)) + "(";
          for (std::size_t k = g; k < end; ++k) {
            const CellCoord& cell = gathered[k].cell;
            if (k > g) text += ',';
            text += names::sheet_prefix(engine.sheet_name(cell.sheet).value_or(""));
            text += names::abs_area(cell.row, cell.col, cell.row, cell.col);
          }
          text += ')';
        } else if (end > g) {
          values.clear();
          for (std::size_t k = g; k < end; ++k) values.push_back(gathered[k].value);
          if (auto v = consolidate::apply(spec.function, values)) text = consolidate::input_of(*v);
        }
        g = end;
        add(dr + top + i, dc + left + j, std::move(text));
      }
    }
  }
  return out;
}

}  // namespace model_sheet
