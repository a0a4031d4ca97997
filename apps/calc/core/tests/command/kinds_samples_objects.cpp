// Samples for the round trip of every kind (command_kinds_test.cpp): the picture, sparkline, slicer
// and pivot kinds. One group of kinds per unit, each including only its families' headers.
#include "kinds_samples.h"

#include "calc_core/command/pending/object_restores.h"
#include "calc_core/command/pending/pictures.h"
#include "calc_core/command/pending/sparklines.h"
#include "calc_core/command/pivots.h"
#include "calc_core/command/slicers.h"

namespace calc_core::testing::samples {

namespace {

// One sample of every built kind, members set away from their defaults.
// A group with every member away from its default.
model_sheet::SparklineGroup sparkline_sample() {
  namespace sp = model_sheet::sparkline;
  // The three ranges of this group cover five cells each: A1:A5 and B1:B5 here, and C1:C5 for the
  // dates below.
  sp::SparklineGroup g = sp::SparklineGroup::make(sp::SparklineKind::Column, {{1, 1, "A1:A5"}, {2, 1, "B1:B5"}});
  g.colors = sp::sparkline_style(30);
  // One chain sets eight flags. A flag added to the group later needs a place here too, or it
  // keeps whatever make() gave it.
  g.high = g.low = g.first = g.last = g.negative = g.markers = g.show_axis = g.right_to_left = true;
  // The two axis ends take different forms, group() here and custom(-2.5) next, so exchanging
  // minimum and maximum would show.
  g.min_axis = sp::SparklineAxis::group();
  g.max_axis = sp::SparklineAxis::custom(-2.5);
  g.date_range = "Sheet1!C1:C5";
  // 2.25, like -2.5 above, is exact in binary, so comparing for equality does not depend on
  // rounding.
  g.line_weight = 2.25;
  g.empty_cells = sp::SparklineEmpty::Zero;
  g.display_hidden = true;
  return g;
}

// Each call builds a new picture with the same values. Callers that need just the anchor take it
// from the temporary, which gives them their own value and no reference to a picture that is gone.
// RestorePictures holds two of these, both with id 4, so reading must not merge pictures by id.
model_sheet::Picture picture_sample() {
  model_sheet::Picture p;
  p.id = 4;
  p.anchor = model_sheet::ChartAnchor{model_sheet::ChartAnchor::Absolute{1, 2, 3, 4}};
  // Three bytes are too few for a PNG, whose signature alone takes eight: the sample can be
  // carried but not decoded as an image.
  p.media = core_model::Media("image/png", {1, 2, 3});
  p.edit_as = model_sheet::picture::Placement::Fixed;
  return p;
}

// Gives rows, values and filters one entry each and leaves the rest of PivotFields at its
// defaults. CreatePivot takes the whole result, UpdatePivot just its rows, and pivot_table()
// passes it to set_fields(), so a change here reaches all three.
model_sheet::pivot::PivotFields pivot_fields() {
  model_sheet::pivot::PivotFields f;
  model_sheet::pivot::AxisField row;
  row.field = 0;
  row.collapsed_items = {1, 3};
  f.rows.push_back(row);
  f.values.push_back(model_sheet::pivot::DataField{"", std::nullopt, {}, 2, model_sheet::pivot::AggFunc::Count});
  // The selection comes first and the field number second: item 0 of field 1.
  f.filters.push_back(model_sheet::pivot::PageField{model_sheet::pivot::PageSelection::Items{{0}}, 1});
  return f;
}

model_sheet::pivot::PivotCache pivot_cache() {
  model_sheet::pivot::PivotCache c;
  c.id = 2;
  // The range spans columns 0 to 1, which matches the two fields added below.
  c.source = model_sheet::pivot::PivotSource::range("Data", 0, 0, 3, 1);
  c.fields.emplace_back("Region");
  c.fields.emplace_back("Sales");
  // Called last, when the source and both fields are in place; a field added after it would miss
  // this step.
  c.normalize();
  return c;
}

// Made through its constructor and set_fields() instead of member by member like the cache.
// RestorePivots carries it beside that cache.
model_sheet::pivot::PivotTable pivot_table() {
  model_sheet::pivot::PivotTable t(3, "PivotTable1", 2, 2, 0);
  t.set_fields(pivot_fields());
  return t;
}

}  // namespace

std::vector<CalcCommand> objects_and_pivots() {
  // Several kinds appear twice, once with an optional member and once without it, as
  // RefreshPivot{3u} and RefreshPivot{}. The list in SetPageFilter has its type spelled out
  // because a bare {4, 2} cannot initialise an optional vector. ChangePivotSource has corners that
  // run backwards, from (5, 2) to (0, 0), so they have to come back as given and not put in order.
  return {
      AddPicture{0, picture_sample()},
      SetPictureAnchor{0, 2, picture_sample().anchor},
      RemovePicture{1, 3},
      SetPictureFormat{0, 2, PictureFormat{"Cat", "A cat", model_sheet::picture::Placement::Move,
                                           model_sheet::picture::Crop{1, 2, 3, 4}, std::nullopt, true, 30}},
      ReorderPicture{0, 2, model_sheet::picture::ZOrder::Backward},
      RestorePictures{0, {picture_sample(), picture_sample()}},
      SetSparklineGroups{0, {sparkline_sample()}},
      InsertSlicers{0,
                    {model_sheet::slicer::SlicerSource{model_sheet::slicer::SlicerSource::Table{1, 2}},
                     model_sheet::slicer::SlicerSource{model_sheet::slicer::SlicerSource::Pivot{3, 0, {4, 5}}}},
                    picture_sample().anchor},
      SetSlicerSelection{"Slicer_Region", std::vector<std::string>{"East", ""}},
      UpdateSlicer{7, SlicerPatch{"Region", "Area", false, 2, 241301, "SlicerStyleDark2", picture_sample().anchor,
                                  model_sheet::slicer::SlicerSort::Descending}},
      DeleteSlicer{7},
      SetSlicerConnections{"Slicer_Region", {3, 5}},
      RestoreSlicers{{model_sheet::slicer::SlicerCache{"Slicer_Region", "Region",
                                                       model_sheet::slicer::SlicerSource{
                                                           model_sheet::slicer::SlicerSource::Pivot{3, 0, {4}}},
                                                       {1, 9}, model_sheet::slicer::SlicerSort::Descending}},
                     {SheetSlicers{0, {model_sheet::slicer::Slicer{7, "Region", "Slicer_Region", "Region", false, 3,
                                                                   241300, "SlicerStyleLight2",
                                                                   picture_sample().anchor}}}}},
      CreatePivot{PivotSourceSpec::Range{0, 0, 0, 9, 3}, PivotTarget::NewSheet{}, pivot_fields()},
      CreatePivot{PivotSourceSpec::Name{"Sales"}, PivotTarget::Cell{1, 2, 0}, {}},
      UpdatePivot{3, PivotPatch{"P", pivot_fields().rows, std::nullopt, {}, std::nullopt,
                                model_sheet::pivot::PivotOptions{}, model_sheet::pivot::PivotLayout::Tabular}},
      UpdatePivot{3, {}},
      RefreshPivot{3u},
      RefreshPivot{},
      DeletePivot{3},
      MovePivot{3, PivotTarget::Cell{1, 5, 6}},
      ExpandCollapse{3, 0, std::nullopt, true},
      ExpandCollapse{3, 0, 2u, false},
      SetPageFilter{3, 1, std::vector<std::uint32_t>{4, 2}},
      SetPageFilter{3, 1, std::nullopt},
      ChangePivotSource{3, PivotSourceSpec::Range{1, 5, 2, 0, 0}},
      ShowPivotDetails{3, 4, 5},
      GroupPivotField{3, 1, model_sheet::pivot::GroupSpec::Number{1.0, std::nullopt, 10.0}},
      UngroupPivotField{3, 1, std::vector<std::uint32_t>{0}},
      UngroupPivotField{3, 1, std::nullopt},
      SetCalculatedField{3, std::nullopt, "Tax", "=Sales*0.2"},
      SetCalculatedField{3, 4u, "", std::nullopt},
      SetCalculatedItem{3, 0, 5u, "Both", "=a+b"},
      ShowReportFilterPages{3, 2},
      RestorePivots{{pivot_cache()}, {SheetPivots{engine_formula::SheetId{1}, {pivot_table()}}}},
      RestorePivots{},
  };
}

}  // namespace calc_core::testing::samples
