// fmt_ooxml::chart: DrawingML chart parts as the drawing layer meets them.
// `read_chart_part` turns a chart part into the chart model with the notes
// on what it did not keep and the picture fills still waiting for their
// images; `write_chart_full` turns a chart back into a chart part, with the
// caches taken fresh from the workbook through `ChartData`. A chart whose
// plot type the model cannot represent is kept as text with the parts its
// relationships name, and written back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_model/chart/chart.h"
#include "core_model/chart/data_ref.h"
#include "core_model/media.h"
#include "fmt_ooxml/error.h"
#include "fmt_ooxml/package.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_ooxml/relationships.h"

namespace fmt_ooxml::chart {

// The dense cache and literal entries one workbook load may make, shared by
// every chart part of it: a few bytes of "ptCount" must not ask for
// gigabytes.
class CacheBudget {
 public:
  static constexpr std::size_t kEntries = 16'777'216;

  explicit CacheBudget(std::size_t entries = kEntries) : remaining_(entries) {}

  // The length a list of `wanted` entries whose largest point index is
  // `max_index` (none: no points) may have: `wanted` while the budget lasts,
  // else cut to the largest point index + 1 and never past what is left.
  std::size_t grant(std::size_t wanted, std::optional<std::uint64_t> max_index);
  std::size_t remaining() const noexcept { return remaining_; }
  bool truncated() const noexcept { return truncated_; }

 private:
  std::size_t remaining_;
  bool truncated_ = false;
};

// The area a picture fill belongs to.
enum class PictureSlot : std::uint8_t { ChartArea = 0, PlotArea = 1 };

// A picture fill read from a file, still waiting for its image: the
// relationship id of the chart part that names it.
struct PendingPicture {
  PictureSlot slot = PictureSlot::ChartArea;
  std::string relationship_id;
  friend bool operator==(const PendingPicture&, const PendingPicture&) = default;
};

// Gives the picture fills of the chart area and the plot area their images:
// the first pending entry of each slot is looked up; an area whose fill is
// a picture becomes no fill when nothing is found.
using MediaLookup = std::function<std::optional<core_model::Media>(std::string_view relationship_id)>;
void resolve_picture_fills(std::optional<core_model::chart::ShapeFormat>& chart_area,
                           std::optional<core_model::chart::ShapeFormat>& plot_area,
                           std::span<const PendingPicture> pending, const MediaLookup& lookup);

// What a reference gives when written: its cells in the reference's order,
// each with its display text, the cells' number format when known, and the
// cells in a row (what categories in levels are cut by; 0 unknown).
struct RefData {
  std::vector<std::pair<core_model::chart::ChartValue, std::string>> values;
  std::optional<std::string> format_code;
  std::size_t columns = 0;
};

// The current cells of reference formulas, as the workbook being saved
// holds them. `write_chart_full` asks for each distinct formula of a chart
// once.
class ChartData {
 public:
  virtual ~ChartData() = default;
  // None when the formula does not parse or names no existing sheet.
  virtual std::optional<RefData> resolve(std::string_view formula) const = 0;
  // The same values held in a shared buffer (null for none), which is what
  // the writers ask for: a source that keeps its results may hand out the
  // same buffer again instead of copying a long column. By default a fresh
  // buffer over resolve's result.
  virtual std::shared_ptr<const RefData> resolve_shared(std::string_view formula) const;
};

// An internal relationship target of a chart part as the load holds it.
// `has_relationships`: the target has relationships of its own, which a
// kept chart cannot carry, so it is not kept.
struct LinkedPart {
  core_model::Media part;
  bool has_relationships = false;
};

// The chart part's own relationships and the parts they point to; only a
// chart kept as text (unsupported plot type) uses them. `target` gets an
// internal relationship and gives its part, none when the target is no
// part of the package or cannot be read.
struct ChartLinks {
  const Relationships* relationships = nullptr;
  std::function<std::optional<LinkedPart>(const Relationship&)> target;
};

// The links of chart part `chart` in `package`: its relationships, targets
// resolved against its folder (a packed target is unpacked). The package
// must outlive the result.
ChartLinks links_in(const Package& package, const PartName& chart);

// The result of reading one chart part: the chart (none when the part could
// not be kept at all: a kept text that is not UTF-8), the notes in the order
// they arose (each one load warning of the part) and the picture fills that
// still need their images (resolve_picture_fills).
struct ChartRead {
  std::optional<core_model::chart::Chart> chart;
  std::vector<std::string> notes;
  std::vector<PendingPicture> pictures;
};

// Reads a chart part. `part_name` names it in errors and notes; `links`
// give an unsupported chart the parts its text names; `budget` is the
// load's, shared by every chart part of it. Fails with the XML error of the
// part when it is not well-formed, and with Malformed "chartSpace without
// chart" when the root has no chart; everything else is a note.
[[nodiscard]] std::expected<ChartRead, error::Error> read_chart_part(std::string_view bytes,
                                                                     std::string_view part_name,
                                                                     const ChartLinks& links, CacheBudget& budget);
// The same with no links and a budget of its own (one part read alone).
[[nodiscard]] std::expected<ChartRead, error::Error> read_chart_part(std::string_view bytes,
                                                                     std::string_view part_name);

// One picture relationship the drawing layer made for a chart's picture
// fill: whether it is the plot area's (else the chart area's) and its id.
using PicturePair = std::pair<bool, std::string>;

// The bytes of a chart part for `chart`. `data` gives the current cells of
// its references (null: nothing resolves, caches are left out); `pictures`
// the relationship ids of the stored images of its picture fills. An
// unsupported chart gives its kept text unchanged; the caller writes its
// kept relationships (kept_relationships) under the same ids.
std::string write_chart_full(const core_model::chart::Chart& chart, const ChartData* data,
                             std::span<const PicturePair> pictures);

// The relationships a kept (unsupported) chart's text names, to be written
// as the chart part's relationships with their ids unchanged; empty for any
// other chart.
std::span<const core_model::chart::KeptRelationship> kept_relationships(const core_model::chart::Chart& chart);

}  // namespace fmt_ooxml::chart
