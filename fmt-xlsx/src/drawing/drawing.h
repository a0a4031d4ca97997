// What the drawing reader and writer share inside the module: the state of
// one load behind drawing::LoadState.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core_model/chart/chart.h"
#include "core_model/media.h"
#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/package.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_xlsx/drawing.h"

namespace fmt_xlsx::drawing {

struct LoadState::Impl {
  // One chart part as read: the chart (none when it could not be kept), its
  // notes for the first frame that names it, its pivot source.
  struct ChartPart {
    std::optional<core_model::chart::Chart> chart;
    mutable std::vector<warn::Note> notes;
    mutable bool first_use = true;
    std::optional<std::string> pivot_source;
  };

  // The media of an image part: its bytes copied once, then shared.
  core_model::Media media(const fmt_ooxml::PartName& name, const fmt_ooxml::package::Part& part);
  // The chart part read (first time) or found again; the part and the parts
  // it carries are marked consumed on the first read. Fails when the part
  // is not well-formed or has no chart.
  [[nodiscard]] std::expected<ChartPart*, Error> chart(const fmt_ooxml::Package& pkg, const fmt_ooxml::PartName& name,
                                                       std::set<fmt_ooxml::PartName>& consumed);

 private:
  std::map<fmt_ooxml::PartName, core_model::Media> media_;
  std::map<fmt_ooxml::PartName, ChartPart> charts_;
  fmt_ooxml::chart::CacheBudget budget_;
};

}  // namespace fmt_xlsx::drawing
