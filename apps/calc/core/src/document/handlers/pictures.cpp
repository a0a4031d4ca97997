// The picture commands: each stores the sheet's new list through the
// workbook's picture operations (so every picture is checked) and gives back
// the whole list as it was, its image bytes shared, as "restorePictures",
// with a patch naming the sheet in pictureSheets. A move in the stacking
// order adds the restores (and patch members) of the charts and slicers it
// renumbered.
#include <algorithm>
#include <vector>

#include "calc_core/command/pending/pictures.h"
#include "document/handlers/data_family.h"

namespace calc_core::handlers::data {
namespace {

using model_sheet::Picture;
namespace pic = model_sheet::picture;

// The result of a picture edit that succeeded.
Applied pictures_applied(SheetId sheet, std::vector<Picture> was) {
  Applied out{CalcCommand{RestorePictures{sheet.id, std::move(was)}}, CalcPatch{}};
  out.patch.picture_sheets.push_back(sheet);
  return out;
}

std::unexpected<CalcError> refused(model_sheet::Error e) { return std::unexpected(CalcError(std::move(e))); }

// The picture with the id in a copy of the list; none when no picture has it.
Picture* find_in(std::vector<Picture>& list, std::uint32_t id) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const Picture& p) { return p.id == id; });
  return it == list.end() ? nullptr : &*it;
}

void apply_format(const model_sheet::Workbook& wb, SheetId sheet, Picture& p, const PictureFormat& f) {
  if (f.name) p.name = *f.name;
  if (f.descr) p.descr = *f.descr;
  if (f.placement) {
    // A one-cell or absolute picture becomes two-cell over the same pixels,
    // so that its placement has corners to act on.
    if (!std::holds_alternative<pic::ChartAnchor::TwoCell>(p.anchor.value))
      p.anchor = wb.px_anchor(sheet, wb.anchor_px(sheet, p.anchor));
    p.edit_as = *f.placement;
  }
  if (f.crop) p.crop = *f.crop;
  if (f.no_line)
    p.line.reset();
  else if (f.line)
    p.line = *f.line;
  if (f.transparency) p.transparency = *f.transparency;
}

// Whether a list's objects hold other stacking positions than before.
template <class T>
bool restacked(const std::vector<T>& was, const std::vector<T>& now) {
  return !std::ranges::equal(was, now, [](const T& a, const T& b) { return a.id == b.id && a.z_index == b.z_index; });
}

// A move in the stacking order the sheet's charts, pictures and slicers
// share. The undo restores the pictures and each other list the move
// renumbered. An unknown object is refused as the other picture edits
// refuse one; a move that moves nothing is no edit.
Result reorder(CalcDocument& doc, SheetId sheet, const ReorderPicture& c, std::vector<Picture> was) {
  model_sheet::Workbook& wb = doc.workbook;
  std::vector<model_sheet::ChartObject> charts_was = wb.charts(sheet);
  model_sheet::slicer::SlicerState slicers_was = wb.slicer_state();
  const std::vector<model_sheet::slicer::Slicer> sheet_slicers_was = wb.slicers(sheet);
  const auto known = [&](const auto& list) { return std::ranges::any_of(list, [&](const auto& o) { return o.id == c.id; }); };
  const bool exists = c.kind == model_sheet::chart::DrawingKind::Chart     ? known(charts_was)
                      : c.kind == model_sheet::chart::DrawingKind::Slicer ? known(sheet_slicers_was)
                                                                          : known(was);
  if (!exists) return std::unexpected(CalcError::invalid_range());
  auto moved = wb.reorder_object(sheet, c.kind, c.id, c.to);
  if (!moved) return refused(std::move(moved.error()));
  if (!*moved) return Applied{inverse::compound({}), CalcPatch{}};
  Applied out = pictures_applied(sheet, std::move(was));
  std::vector<CalcCommand> more;
  if (restacked(charts_was, wb.charts(sheet))) {
    more.push_back(inverse::restore_charts(sheet, std::move(charts_was)));
    out.patch.chart_sheets.push_back(sheet);
  }
  if (restacked(sheet_slicers_was, wb.slicers(sheet))) {
    more.push_back(inverse::restore_slicers(std::move(slicers_was)));
    out.patch.sheets = doc.sheet_infos();
  }
  inverse::append(out.inverse, std::move(more));
  return out;
}

}  // namespace

Result picture_cmd(CalcDocument& doc, const CalcCommand& command) {
  using Kind = CommandKind;
  model_sheet::Workbook& wb = doc.workbook;
  const auto sheet_of = [&]() -> std::uint32_t {
    switch (command.kind()) {
      case Kind::AddPicture: return command.get<AddPicture>().sheet;
      case Kind::SetPictureAnchor: return command.get<SetPictureAnchor>().sheet;
      case Kind::RemovePicture: return command.get<RemovePicture>().sheet;
      case Kind::SetPictureFormat: return command.get<SetPictureFormat>().sheet;
      case Kind::ReorderPicture: return command.get<ReorderPicture>().sheet;
      default: return command.get<RestorePictures>().sheet;
    }
  };
  auto found = doc.sheet(SheetId{sheet_of()});
  if (!found) return std::unexpected(std::move(found.error()));
  const SheetId sheet = *found;
  std::vector<Picture> was = wb.pictures(sheet);  // shares the image bytes

  // The edits that store a changed copy of the list.
  const auto store = [&](std::vector<Picture> list) -> Result {
    if (auto ok = wb.set_pictures(sheet, std::move(list)); !ok) return refused(std::move(ok.error()));
    return pictures_applied(sheet, std::move(was));
  };
  switch (command.kind()) {
    case Kind::AddPicture: {
      if (auto added = wb.add_picture(sheet, command.get<AddPicture>().picture); !added)
        return refused(std::move(added.error()));
      return pictures_applied(sheet, std::move(was));
    }
    case Kind::SetPictureAnchor: {
      const SetPictureAnchor& c = command.get<SetPictureAnchor>();
      std::vector<Picture> list = was;
      Picture* p = find_in(list, c.id);
      if (!p) return std::unexpected(CalcError::invalid_range());
      p->anchor = c.anchor;
      return store(std::move(list));
    }
    case Kind::RemovePicture: {
      const RemovePicture& c = command.get<RemovePicture>();
      std::vector<Picture> list = was;
      if (!find_in(list, c.id)) return std::unexpected(CalcError::invalid_range());
      std::erase_if(list, [&](const Picture& p) { return p.id == c.id; });
      return store(std::move(list));
    }
    case Kind::SetPictureFormat: {
      const SetPictureFormat& c = command.get<SetPictureFormat>();
      std::vector<Picture> list = was;
      Picture* p = find_in(list, c.id);
      if (!p) return std::unexpected(CalcError::invalid_range());
      apply_format(wb, sheet, *p, c.format);
      return store(std::move(list));
    }
    case Kind::ReorderPicture: return reorder(doc, sheet, command.get<ReorderPicture>(), std::move(was));
    default: return store(command.get<RestorePictures>().pictures);
  }
}

}  // namespace calc_core::handlers::data
