// The picture commands: adding a picture, moving or resizing it, removing
// it, changing its format, moving it (or a chart or slicer) in the drawing
// order, and the inverse-only restore of a sheet's whole list. Pictures are
// named by their id on the sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/json/record.h"
#include "model_sheet/picture/picture.h"

namespace calc_core {

namespace pic = model_sheet::picture;

// An id of 0 asks for a fresh one, an empty name for "Picture {id}".
struct AddPicture {
  std::uint32_t sheet = 0;
  pic::Picture picture;
  friend bool operator==(const AddPicture&, const AddPicture&) = default;
  static constexpr auto json = codec::json::members("AddPicture", codec::json::required("sheet", &AddPicture::sheet),
                                                    codec::json::required("picture", &AddPicture::picture));
};

// The anchor replaces the picture's anchor whole.
struct SetPictureAnchor {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  pic::ChartAnchor anchor;
  friend bool operator==(const SetPictureAnchor&, const SetPictureAnchor&) = default;
  static constexpr auto json = codec::json::members("SetPictureAnchor",
                                                    codec::json::required("sheet", &SetPictureAnchor::sheet),
                                                    codec::json::required("id", &SetPictureAnchor::id),
                                                    codec::json::required("anchor", &SetPictureAnchor::anchor));
};

struct RemovePicture {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  friend bool operator==(const RemovePicture&, const RemovePicture&) = default;
  static constexpr auto json = codec::json::members("RemovePicture", codec::json::required("sheet", &RemovePicture::sheet),
                                                    codec::json::required("id", &RemovePicture::id));
};

// The members given replace the picture's; null is not given. `no_line`
// removes the outline, a given line notwithstanding.
struct PictureFormat {
  std::optional<std::string> name;
  std::optional<std::string> descr;
  std::optional<pic::Placement> placement;
  std::optional<pic::Crop> crop;
  std::optional<pic::PictureLine> line;
  bool no_line = false;
  std::optional<std::uint8_t> transparency;
  friend bool operator==(const PictureFormat&, const PictureFormat&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using F = PictureFormat;
    return members("PictureFormat", optional_trailing("name", &F::name).skip_if_empty(),
                   optional_trailing("descr", &F::descr).skip_if_empty(),
                   optional_trailing("placement", &F::placement).skip_if_empty(),
                   optional_trailing("crop", &F::crop).skip_if_empty(),
                   optional_trailing("line", &F::line).skip_if_empty(),
                   defaulted("noLine", &F::no_line).skip_if_default(),
                   optional_trailing("transparency", &F::transparency).skip_if_empty());
  }();
};

struct SetPictureFormat {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  PictureFormat format;
  friend bool operator==(const SetPictureFormat&, const SetPictureFormat&) = default;
  static constexpr auto json = codec::json::members("SetPictureFormat",
                                                    codec::json::required("sheet", &SetPictureFormat::sheet),
                                                    codec::json::required("id", &SetPictureFormat::id),
                                                    codec::json::required("format", &SetPictureFormat::format));
};

// Moves one drawing object of the sheet in the stacking order all its
// charts, pictures and slicers share; `kind` says which list `id` names (a
// picture when not given).
struct ReorderPicture {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  pic::ZOrder to = pic::ZOrder::Front;
  model_sheet::chart::DrawingKind kind = model_sheet::chart::DrawingKind::Picture;
  friend bool operator==(const ReorderPicture&, const ReorderPicture&) = default;
  static constexpr auto json = codec::json::members(
      "ReorderPicture", codec::json::required("sheet", &ReorderPicture::sheet),
      codec::json::required("id", &ReorderPicture::id), codec::json::required("to", &ReorderPicture::to),
      codec::json::defaulted("kind", &ReorderPicture::kind, model_sheet::chart::DrawingKind::Picture)
          .skip_if_default());
};

// Inverse only: the sheet's whole list as it was, in drawing order. The
// image bytes are shared with the pictures it was taken from.
struct RestorePictures {
  std::uint32_t sheet = 0;
  std::vector<pic::Picture> pictures;
  friend bool operator==(const RestorePictures&, const RestorePictures&) = default;
  static constexpr auto json = codec::json::members("RestorePictures",
                                                    codec::json::required("sheet", &RestorePictures::sheet),
                                                    codec::json::required("pictures", &RestorePictures::pictures));
};

}  // namespace calc_core
