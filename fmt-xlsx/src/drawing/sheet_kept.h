// Worksheet elements the program keeps without editing them (the background
// picture, header and footer pictures, OLE objects, form controls): taken on
// load with every part they reach, written back under new names and ids.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_xlsx/context.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/sheet_reader.h"
#include "fmt_xlsx/warn.h"

namespace fmt_xlsx::drawing {

// Each element of the sheet part `part` into the context with the
// relationships it names and the parts they reach (each part once per load,
// marked consumed). One that names a relationship the part lacks, or a part
// the package lacks, is dropped. `warn` hears one note per kind kept or
// dropped.
void take_sheet_elements(const fmt_ooxml::Package& pkg, const fmt_ooxml::PartName& part,
                         engine_formula::SheetId sheet, std::span<const RawSubtree> elements,
                         std::string_view root_tag, XlsxContext& context, std::set<fmt_ooxml::PartName>& consumed,
                         const std::function<void(warn::Note)>& warn);

// The part `name` with every part it reaches into `parts` (sorted by name),
// each once, marked consumed; false when it is no part the package holds
// unpacked.
bool keep_part(const fmt_ooxml::Package& pkg, const fmt_ooxml::PartName& name, std::vector<KeptPart>& parts,
               std::set<fmt_ooxml::PartName>& consumed);

// The shapes of a VML drawing that are no notes, with the shape types they
// use (but the notes' own, "_x0000_t202"), as read; none when there are
// none or the drawing cannot be read through. A shape naming a
// relationship of the drawing (a picture) is passed by.
std::optional<std::string> vml_objects(std::string_view vml);

// The writer of the kept elements over one save: a part two sheets reach is
// written once.
class SheetKeptParts {
 public:
  explicit SheetKeptParts(const XlsxContext& context) : context_(context) {}
  // The first block of 1024 VML shape ids that no kept VML drawing uses.
  std::uint32_t first_free_vml_block() const;
  // The sheet's elements in file order as (local name, text), their
  // relationships added to `sheet_rels` (a worksheet's) and their parts to
  // the package.
  std::expected<std::vector<std::pair<std::string, std::string>>, Error> write(
      fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& sheet_rels, engine_formula::SheetId sheet);
  // The new name of the kept part read as `original`, written with every
  // part it reaches the first time.
  std::expected<std::string, Error> written(fmt_ooxml::Package& pkg, const std::string& original);

 private:

  const XlsxContext& context_;
  std::map<std::string, std::string, std::less<>> names_;
  std::uint32_t count_ = 0;
};

}  // namespace fmt_xlsx::drawing
