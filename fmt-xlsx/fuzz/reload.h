// The frames of the fuzz targets of one reader each, whose input is a bundle
// (see fuzz/bundle.h): the package the bundle stands for, and the round trip
// of the whole load: the bundle stored as an archive and loaded, what it
// gave saved and loaded again. A load may fail with an error; a save of what
// loaded may not, and neither may the load of that save, which has the same
// sheets under the names the file gives them (the program keeps some names
// the file format refuses).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "../../fuzz/bundle.h"
#include "fmt_ooxml/package.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

namespace molvane::fuzz {

// The package of a bundle of at most 1 MB; none where it does not open.
inline std::optional<fmt_ooxml::Package> package_of(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return std::nullopt;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto pkg = fmt_ooxml::Package::open(stored_zip(split_bundle(input)));
  if (!pkg) return std::nullopt;
  return std::move(*pkg);
}

struct Reloaded {
  fmt_xlsx::Loaded first;
  fmt_xlsx::Loaded again;
};

inline std::optional<Reloaded> load_save_load(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return std::nullopt;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string archive = stored_zip(split_bundle(input));
  auto loaded = fmt_xlsx::read::read_with_context(archive);
  if (!loaded) {
    (void)loaded.error().text();
    return std::nullopt;
  }
  for (const auto& [id, name] : loaded->workbook.sheets()) (void)loaded->workbook.used_range(id);
  (void)loaded->workbook.names();
  auto saved = fmt_xlsx::write::write_with_context(loaded->workbook, loaded->context);
  if (!saved) __builtin_trap();
  auto again = fmt_xlsx::read::read_with_context(*saved);
  if (!again) __builtin_trap();
  // The file gives a sheet whose name it refuses another name.
  const auto names = fmt_xlsx::write::file_sheet_names(loaded->workbook.sheets());
  const auto after = again->workbook.sheets();
  if (after.size() != names.size()) __builtin_trap();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (after[i].second != names[i]) __builtin_trap();
  return Reloaded{std::move(*loaded), std::move(*again)};
}

// Calls check(first, again, sheet of first, same sheet of again) for each
// sheet of a round trip of the bundle; nothing when the bundle does not load.
template <class Check>
void each_sheet_reloaded(const std::uint8_t* data, std::size_t size, Check check) {
  auto r = load_save_load(data, size);
  if (!r) return;
  const auto first = r->first.workbook.sheets();
  const auto again = r->again.workbook.sheets();
  for (std::size_t i = 0; i < first.size(); ++i) check(r->first.workbook, r->again.workbook, first[i].first, again[i].first);
}

}  // namespace molvane::fuzz
