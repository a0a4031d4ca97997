// The cells a link part cached of another workbook, as the engine's sheets
// of that workbook: a formula into it reads the values the file last saw
// there, the other workbook itself is never opened.
#include <string>
#include <utility>
#include <vector>

#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/sheet_reader.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::read {

void load_external_book(Workbook& workbook, std::size_t n, std::string_view part, std::string_view part_name,
                        std::span<const std::string> shared_strings, std::size_t& sheets_left) {
  auto root = fmt_ooxml::xml::parse(part, part_name);
  if (!root) return;
  const fmt_ooxml::xml::El* book = root->child("externalBook");
  if (!book) return;
  std::vector<std::string> names;
  if (const fmt_ooxml::xml::El* list = book->child("sheetNames")) {
    for (const fmt_ooxml::xml::El* s : list->elements()) {
      if (s->name == "sheetName") names.emplace_back(s->val().value_or(""));
    }
  }
  // By the place of the sheet in the list: "sheetId" counts from 0.
  std::vector<std::vector<engine_formula::Engine::ExternalCell>> cells(names.size());
  if (const fmt_ooxml::xml::El* set = book->child("sheetDataSet")) {
    for (const fmt_ooxml::xml::El* data : set->elements()) {
      const auto sheet = data->name == "sheetData" ? xml::parse_number<std::uint32_t>(data->attr("sheetId").value_or(""))
                                                   : std::nullopt;
      if (!sheet || *sheet >= names.size()) continue;
      for (const fmt_ooxml::xml::El* row : data->elements()) {
        if (row->name != "row") continue;
        for (const fmt_ooxml::xml::El* cell : row->elements()) {
          const fmt_ooxml::xml::El* v = cell->name == "cell" ? cell->child("v") : nullptr;
          const auto at = v ? a1::parse_cell(cell->attr("r").value_or("")) : std::nullopt;
          if (!at) continue;
          auto value = cell_value(cell->attr("t").value_or("n"), v->text(), shared_strings);
          if (value) cells[*sheet].push_back({at->first, at->second, std::move(*value)});
        }
      }
    }
  }
  const std::string book_prefix = "[" + std::to_string(n) + "]";
  for (std::size_t i = 0; i < names.size() && sheets_left > 0; ++i) {
    // A name given twice, or taken by a sheet of this workbook, is passed
    // by: formulas into it keep their stored results.
    if (workbook.engine.add_external_sheet(book_prefix + names[i], std::move(cells[i]))) --sheets_left;
  }
}

}  // namespace fmt_xlsx::read
