// The table commands that change a table's area, rows or columns
// (table_lines.cpp), and the fold every table command builds its result
// with. Private to the table handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "calc_core/command/tables.h"
#include "document/handlers/table_ops.h"
#include "document/inverse.h"
#include "document/road.h"

namespace calc_core::table_ops {

inline std::uint32_t first_data_row(const Table& t) { return t.header_row ? t.r0 + 1 : t.r0; }
inline std::uint32_t last_data_row(const Table& t) { return t.totals_row ? (t.r1 == 0 ? 0 : t.r1 - 1) : t.r1; }

// A command's steps folded in the order they run, later inverses first. A
// step that fails (or the test seam after it) takes back every step folded
// before, so a refused command leaves the cells as they were; the road puts
// back the table lists.
class Steps {
 public:
  explicit Steps(CalcDocument& doc) : doc_(doc), done_(empty_result()) {}

  // Runs the step and folds it in; the error, with the earlier steps taken
  // back, when it failed. A step that runs out of memory fails as a step:
  // the exception must not pass the steps that hold what undoes those before.
  template <class Make>
  [[nodiscard]] std::optional<CalcError> fold(Make&& make) {
    Result step = road::contained([&]() -> Result { return std::forward<Make>(make)(); });
    if (!step) return take_back(std::move(step.error()));
    auto joined = road::contained([&]() -> std::expected<void, CalcError> {
      inverse::chain_kept(done_, *step);
      return {};
    });
    if (!joined) {
      if (step->inverse) road::undo_quietly(doc_, *step->inverse);
      return take_back(std::move(joined.error()));
    }
    if (auto fault = road::fault_at(doc_, road::Point::TableStep, count_++)) [[unlikely]]
      return take_back(std::move(*fault));
    return std::nullopt;
  }
  // Takes back the steps folded so far and gives the error.
  [[nodiscard]] CalcError take_back(CalcError error) {
    if (done_.inverse) (void)handlers::apply_cmd(doc_, *done_.inverse);
    done_ = empty_result();
    return error;
  }
  Applied& done() { return done_; }
  Result finish() { return std::move(done_); }

 private:
  CalcDocument& doc_;
  Applied done_;
  std::size_t count_ = 0;
};

Result resize_table(CalcDocument& doc, const ResizeTable& cmd);
Result insert_table_rows(CalcDocument& doc, const InsertTableRows& cmd);
Result delete_table_rows(CalcDocument& doc, const DeleteTableRows& cmd);
Result insert_table_cols(CalcDocument& doc, const InsertTableCols& cmd);
Result delete_table_cols(CalcDocument& doc, const DeleteTableCols& cmd);

}  // namespace calc_core::table_ops
