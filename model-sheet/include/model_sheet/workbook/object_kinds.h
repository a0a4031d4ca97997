// The records of the sheet objects and workbook-wide records that feature
// areas own (rules, validations, tables, filter and sort state, notes and
// threads, pivots, charts, pictures, slicers, sparklines, comment authors,
// caches); annotations, hyperlinks, rules, validations, tables, table
// styles, charts, pivot tables and pivot caches come from their areas'
// headers.
// Each other is a
// stand-in until its area is built; an area replaces its stand-ins here by
// an include of its own header, and nothing else in the workbook changes.
// Until then each keeps the JSON object it was read from, exactly as it
// came, and writes it back unchanged, so a snapshot carries those records
// through without losing them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/json/custom.h"
#include "codec/json/record.h"
#include "codec/json/value.h"
#include "codec/json/writer.h"
#include "model_sheet/annotations/hyperlink.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/annotations/note.h"
#include "model_sheet/annotations/person.h"
#include "model_sheet/annotations/thread.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"
#include "model_sheet/pivot/cache.h"
#include "model_sheet/pivot/compute/output.h"
#include "model_sheet/pivot/table.h"
#include "model_sheet/sortfilter/auto_filter.h"
#include "model_sheet/sortfilter/sort_state.h"
#include "model_sheet/table_styles/table_styles.h"
#include "model_sheet/tables/table.h"

namespace model_sheet {

using annotations::Person;
using annotations::Thread;
using pivot::PivotCache;
using pivot::PivotOutput;
using pivot::PivotTable;

// The JSON object of a record whose area is not built yet, as it was read;
// null for a record made here, and for an empty object.
struct KeptJson {
  codec::json::Value json;
  friend bool operator==(const KeptJson&, const KeptJson&) = default;
};

using chart::ChartAnchor;
using chart::ChartObject;

// Sheet objects, one list (or optional record) per kind in SheetData. The
// AutoFilter and the sort state (sortfilter/), conditional-format rules and
// data validations (condfmt/), tables (tables/), charts (chart/) and pivot
// tables (pivot/) are built.
struct SparklineGroup : KeptJson {
  static constexpr std::string_view kExpect = "struct SparklineGroup";
  friend bool operator==(const SparklineGroup&, const SparklineGroup&) = default;
};
struct Slicer : KeptJson {
  static constexpr std::string_view kExpect = "struct Slicer";
  friend bool operator==(const Slicer&, const Slicer&) = default;
};
struct Picture : KeptJson {
  static constexpr std::string_view kExpect = "struct Picture";
  friend bool operator==(const Picture&, const Picture&) = default;
};

// Workbook-wide records.
struct PivotJournal {
  friend bool operator==(const PivotJournal&, const PivotJournal&) = default;
};
struct SlicerCache : KeptJson {
  static constexpr std::string_view kExpect = "struct SlicerCache";
  friend bool operator==(const SlicerCache&, const SlicerCache&) = default;
};

// JSON forms of the stand-ins: an object kept whole (an empty array, which
// records also accept, reads as an empty object), written back as it came.
namespace kept_json {
template <class T>
codec::json::Status read(const codec::json::Reader&, const codec::json::Value& v, T& out) {
  if (v.is_array() && v.as_array().empty()) {
    out.json = codec::json::Value();
    return {};
  }
  if (!v.is_object()) return codec::json::detail::fail_invalid_type(v, std::string(T::kExpect));
  if (v.as_object().empty()) {
    out.json = codec::json::Value();
  } else {
    out.json = v;
  }
  return {};
}
template <class T>
void write(codec::json::Writer& w, const T& kept) {
  if (kept.json.is_null()) {
    w.begin_object();
    w.end_object();
  } else {
    w.value(kept.json);
  }
}
template <class T>
constexpr auto description() {
  return codec::json::custom<T>(T::kExpect, &read<T>, &write<T>);
}
}  // namespace kept_json

// JSON forms of the stand-ins.
constexpr auto json_description(codec::json::type_t<SparklineGroup>) {
  return kept_json::description<SparklineGroup>();
}
constexpr auto json_description(codec::json::type_t<Slicer>) {
  return kept_json::description<Slicer>();
}
constexpr auto json_description(codec::json::type_t<Picture>) {
  return kept_json::description<Picture>();
}
constexpr auto json_description(codec::json::type_t<SlicerCache>) {
  return kept_json::description<SlicerCache>();
}
}  // namespace model_sheet
