// The checks of a picture before a sheet stores it, and the file extension
// of its image type.
#include "model_sheet/picture/picture.h"

#include <array>

#include <fmt/format.h>

#include "model_sheet/tables/table.h"

namespace model_sheet::picture {
namespace {

constexpr std::int64_t kCropLimit = 1'000'000;
constexpr std::int64_t kCropSumLimit = 99'999;

Error invalid(std::string detail) { return Error::with_detail(Error::Kind::InvalidChart, std::move(detail)); }

bool crop_in_range(std::int32_t v) { return v >= -kCropLimit && v <= kCropLimit; }

}  // namespace

bool is_picture_type(std::string_view content_type) noexcept {
  // SVG passes: the page shows pictures only as images of data or blob
  // URLs, where a script inside one never runs. Windows metafiles pass too:
  // files carry them, the page cannot draw them (it shows their frame) and
  // a save writes their bytes back as they came.
  static constexpr std::array<std::string_view, 8> kTypes = {
      "image/png", "image/gif", "image/bmp", "image/jpeg", "image/webp", "image/svg+xml", "image/x-emf", "image/x-wmf"};
  for (std::string_view t : kTypes)
    if (t == content_type) return true;
  return false;
}

std::expected<void, Error> check(const Picture& p) {
  if (auto ok = p.anchor.check(); !ok) return ok;
  const Crop& c = p.crop;
  const bool crop_ok = crop_in_range(c.left) && crop_in_range(c.top) && crop_in_range(c.right) &&
                       crop_in_range(c.bottom) && std::int64_t{c.left} + c.right <= kCropSumLimit &&
                       std::int64_t{c.top} + c.bottom <= kCropSumLimit;
  const bool line_ok = !p.line || (p.line->width >= 0 && p.line->width <= kMaxLineWidth);
  if (!crop_ok || p.transparency > 100 || !line_ok) return std::unexpected(invalid("invalid picture format"));
  if ((!is_picture_type(p.media.content_type) && !p.is_kept_object()) || p.media.bytes().empty())
    return std::unexpected(invalid(fmt::format("unsupported picture type {}", tables::quoted(p.media.content_type))));
  return {};
}

std::string_view picture_extension(std::string_view content_type) noexcept {
  if (content_type == "image/gif") return "gif";
  if (content_type == "image/bmp") return "bmp";
  if (content_type == "image/svg+xml") return "svg";
  if (content_type == "image/jpeg") return "jpeg";
  if (content_type == "image/webp") return "webp";
  if (content_type == "image/x-emf") return "emf";
  if (content_type == "image/x-wmf") return "wmf";
  return "png";
}

}  // namespace model_sheet::picture
