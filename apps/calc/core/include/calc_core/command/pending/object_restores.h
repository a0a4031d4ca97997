// The restore commands of sheet objects and workbook records: declared in the command list
// so that tagging by name and by index works for every kind. The names,
// annotations, persons, charts and slicers restores carry their lists; each other reads as one refusal
// until the area that applies it replaces it here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc_core/command/pending/pending.h"
#include "calc_core/names/names.h"
#include "codec/json/record.h"
#include "model_sheet/annotations/hyperlink.h"
#include "model_sheet/annotations/person.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/names/names.h"
#include "model_sheet/workbook/object_kinds.h"
#include "model_sheet/workbook/shared_list.h"

namespace calc_core {

// One sheet's slicers, in its order: an element of restoreSlicers. Both
// members are required; others are ignored.
struct SheetSlicers {
  std::uint32_t sheet = 0;
  std::vector<model_sheet::slicer::Slicer> slicers;
  friend bool operator==(const SheetSlicers&, const SheetSlicers&) = default;
  static constexpr auto json = codec::json::members("SheetSlicers", codec::json::required("sheet", &SheetSlicers::sheet),
                                                    codec::json::required("slicers", &SheetSlicers::slicers));
};
// The whole slicer state: every cache, and each sheet's slicers; a sheet not
// listed ends with none.
struct RestoreSlicers {
  std::vector<model_sheet::slicer::SlicerCache> caches;
  std::vector<SheetSlicers> sheets;
  friend bool operator==(const RestoreSlicers&, const RestoreSlicers&) = default;
  static constexpr auto json =
      codec::json::members("RestoreSlicers", codec::json::required("caches", &RestoreSlicers::caches),
                           codec::json::required("sheets", &RestoreSlicers::sheets));
};
// A sheet's whole lists of notes, comment threads and hyperlinks; a list
// left out stays as it is, so that the undo entry of a change to one list
// does not carry the others.
struct RestoreAnnotations {
  std::uint32_t sheet = 0;
  // Shared with the lists they were taken from: an undo entry keeps the old
  // list without a copy, and restoring it shares it with the sheet again.
  std::optional<model_sheet::SharedList<model_sheet::annotations::Note>> notes;
  std::optional<model_sheet::SharedList<model_sheet::Thread>> threads;
  std::optional<model_sheet::SharedList<model_sheet::annotations::Hyperlink>> hyperlinks;
  friend bool operator==(const RestoreAnnotations&, const RestoreAnnotations&) = default;
  static constexpr auto json = codec::json::members(
      "RestoreAnnotations", codec::json::required("sheet", &RestoreAnnotations::sheet),
      codec::json::optional("notes", &RestoreAnnotations::notes).skip_if_empty(),
      codec::json::optional("threads", &RestoreAnnotations::threads).skip_if_empty(),
      codec::json::optional("hyperlinks", &RestoreAnnotations::hyperlinks).skip_if_empty());
};
// The workbook's whole list of comment authors, in their order.
struct RestorePersons {
  std::vector<model_sheet::annotations::Person> persons;
  friend bool operator==(const RestorePersons&, const RestorePersons&) = default;
  static constexpr auto json =
      codec::json::members("RestorePersons", codec::json::required("persons", &RestorePersons::persons));
};
// The workbook's whole list of defined names, each as the name dialogs send
// it and restored exactly as given.
struct RestoreNames {
  std::vector<names::NameDef> names;
  friend bool operator==(const RestoreNames&, const RestoreNames&) = default;
  static constexpr auto json =
      codec::json::members("RestoreNames", codec::json::required("names", &RestoreNames::names));
};
// A sheet's whole chart list, in its order, put in place as given.
struct RestoreCharts {
  std::uint32_t sheet = 0;
  std::vector<model_sheet::chart::ChartObject> charts;
  friend bool operator==(const RestoreCharts&, const RestoreCharts&) = default;
  static constexpr auto json =
      codec::json::members("RestoreCharts", codec::json::required("sheet", &RestoreCharts::sheet),
                           codec::json::required("charts", &RestoreCharts::charts));
};

}  // namespace calc_core
