// A picture placed on a sheet (Picture: its id on the sheet, name, alt text,
// anchor, image bytes, placement, crop, outline and transparency), the
// companions Crop, PictureLine, Placement and ZOrder, the checks a picture
// passes before a sheet stores it and the file extension of an image type,
// with the JSON forms.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/enumeration.h"
#include "codec/json/record.h"
#include "core_model/chart/kind.h"
#include "core_model/color.h"
#include "core_model/media.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::picture {

using chart::ChartAnchor;

// The share of the image cut away at each edge, in thousandths of a percent
// of the image's own width (left, right) or height (top, bottom); 100,000 is
// the whole of it. Negative values are kept as they come.
struct Crop {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool is_none() const noexcept { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  friend bool operator==(const Crop&, const Crop&) = default;
};

// The outline: its colour and its width in EMU (12,700 to the point).
struct PictureLine {
  core_model::Color color;
  std::int64_t width = 0;
  friend bool operator==(const PictureLine&, const PictureLine&) = default;
};

using chart::Placement;

// A move of one picture within its sheet's drawing order.
enum class ZOrder : std::uint8_t { Front, Forward, Backward, Back };

// The media type of a drawing object a file holds that the program cannot
// edit (a shape, text box, group, connector, or graphic frame that holds no
// chart), kept as a picture without image: its bytes are the object's
// element as read, written back in the picture's place, and its `text` is
// what its frame shows. It moves, copies and goes with its cells like any
// picture; its look is the file's.
inline constexpr std::string_view kKeptObjectType = "application/vnd.openxmlformats-officedocument.drawing+xml";

// One picture on a sheet. `id` is unique among the sheet's pictures (0,
// handed to Workbook::add_picture or set_pictures, asks for a fresh one); an
// empty `name` there becomes "Picture {id}". The image bytes are shared, so
// copies (undo steps, snapshots, replies) never duplicate an image.
struct Picture {
  std::uint32_t id = 0;
  std::string name;
  std::string descr;
  ChartAnchor anchor;
  core_model::Media media;
  Placement edit_as = Placement::MoveAndSize;
  Crop crop;
  std::optional<PictureLine> line;
  std::uint8_t transparency = 0;  // percent, 0 opaque
  std::string text;               // a kept object's plain text, its paragraphs on lines
  // The relationships a kept object's element names (a hyperlink, a picture
  // fill), under the ids its text uses, with the bytes of the parts they
  // reach; a save writes them under fresh ids.
  std::vector<core_model::chart::KeptRelationship> links;
  // The stacking position among the sheet's drawing objects (DrawingKind).
  std::uint32_t z_index = 0;
  // A picture that is the value of a cell, read from a file: the cell's
  // value-metadata index there ("vm", from 1), 0 for a picture over the
  // cells. It is anchored on that one cell, over the cell's stored value; a
  // save writes it back into the cell while it still covers just that cell
  // and the cell still holds the value the file stored under it.
  std::uint32_t cell_value = 0;

  // Whether this is a drawing object kept from a file (kKeptObjectType).
  bool is_kept_object() const noexcept { return media.content_type == kKeptObjectType; }
  // Whether this is a picture in a cell (cell_value).
  bool is_in_cell() const noexcept { return cell_value != 0; }

  Picture clone() const { return *this; }

  friend bool operator==(const Picture&, const Picture&) = default;
};

// The largest outline width a picture may have: 20 points in EMU.
inline constexpr std::int64_t kMaxLineWidth = 254'000;

// In this order, the first failure ending it: the anchor's own check (its
// error unchanged); each crop member within ±1,000,000, left + right and
// top + bottom at most 99,999, transparency at most 100, an outline width
// within 0…254,000 (all "invalid picture format"); a content type among
// PNG, GIF, BMP, JPEG, WebP, SVG, EMF and WMF or a kept drawing object's,
// exactly as spelled, with bytes
// ("unsupported picture type {quoted type}"). All in the invalid-chart
// error. The bytes are not decoded.
[[nodiscard]] std::expected<void, Error> check(const Picture& p);

// True for the eight image types a picture may carry, compared byte for byte.
bool is_picture_type(std::string_view content_type) noexcept;

// The file extension (no dot) of an image type: gif, bmp, svg, jpeg, webp,
// emf, wmf, and png for anything else.
std::string_view picture_extension(std::string_view content_type) noexcept;

// JSON forms: a picture {"id":1,"name":"…","descr":"…","anchor":…,
// "media":…,"editAs":"move","crop":{…},"line":{…},"transparency":30,
// "text":"…","links":[…],"zIndex":2,"cellValue":1} with
// "id", "anchor" and "media" required and every other member left out while
// it holds its default ("line": null reads as none); a crop with all four
// members written, each 0 when absent; an outline with both members
// required. Reading does not check.

constexpr auto json_description(codec::json::type_t<ZOrder>) {
  return codec::json::enumeration<ZOrder>("ZOrder", "front", "forward", "backward", "back");
}

constexpr auto json_description(codec::json::type_t<Crop>) {
  using namespace codec::json;
  return members("Crop", defaulted("left", &Crop::left), defaulted("top", &Crop::top),
                 defaulted("right", &Crop::right), defaulted("bottom", &Crop::bottom));
}

constexpr auto json_description(codec::json::type_t<PictureLine>) {
  using namespace codec::json;
  return members("PictureLine", required("color", &PictureLine::color), required("width", &PictureLine::width));
}

constexpr auto json_description(codec::json::type_t<Picture>) {
  using namespace codec::json;
  return members("Picture", required("id", &Picture::id), defaulted("name", &Picture::name).skip_if_empty(),
                 defaulted("descr", &Picture::descr).skip_if_empty(), required("anchor", &Picture::anchor),
                 required("media", &Picture::media),
                 defaulted("editAs", &Picture::edit_as).skip_if_default(),
                 defaulted("crop", &Picture::crop).skip_if_default(),
                 optional_trailing("line", &Picture::line).skip_if_empty(),
                 defaulted("transparency", &Picture::transparency).skip_if_default(),
                 defaulted("text", &Picture::text).skip_if_empty(),
                 defaulted("links", &Picture::links).skip_if_empty(),
                 defaulted("zIndex", &Picture::z_index).skip_if_default(),
                 defaulted("cellValue", &Picture::cell_value).skip_if_default());
}

}  // namespace model_sheet::picture

namespace model_sheet::picture {

// A rectangle in screen pixels (96 to the inch) from the sheet's top-left
// corner: its top-left corner and its size.
struct PxRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const PxRect&, const PxRect&) = default;
};

// EMU in one pixel.
inline constexpr double kEmuPerPx = 9'525.0;

}  // namespace model_sheet::picture
