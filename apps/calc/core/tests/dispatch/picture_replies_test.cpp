// The picture replies: "sheetPictures" carries each distinct image once (a
// media table the pictures name by id), so that its size follows the
// distinct images rather than the pictures; the ids are the same for equal
// images in every reply; images past the bounds are left out of it and
// fetched one by one with "pictureMedia".
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "calc_core/dispatch/response.h"
#include "picture_queries.h"
#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::fresh_host;
using testing::parsed;

std::vector<std::uint8_t> image(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return out;
}

model_sheet::Picture picture_of(std::vector<std::uint8_t> bytes, std::uint32_t row) {
  model_sheet::Picture p;
  p.anchor = model_sheet::ChartAnchor{model_sheet::ChartAnchor::OneCell{{0, row, 0, 0}, 9525, 9525}};
  p.media = core_model::Media("image/png", std::move(bytes));
  return p;
}

const codec::json::Value& ok_of(const codec::json::Value& reply) {
  const codec::json::Value* ok = reply.find("ok");
  EXPECT_TRUE(ok);
  static const codec::json::Value none;
  return ok ? *ok : none;
}

// 600 pictures over three images of 30 kB, each picture in bytes of its
// own: three media entries, the reply within the three images' text and a
// small record per picture, every picture naming one of them, and a second
// reply naming them alike.
TEST(PictureReplies, EachDistinctImageOnce) {
  CalcHost host = fresh_host();
  std::vector<model_sheet::Picture> list;
  for (std::uint32_t i = 0; i < 600; ++i) list.push_back(picture_of(image(30'000, static_cast<std::uint8_t>(i % 3)), i));
  ASSERT_TRUE(host.document().workbook.set_pictures(SheetId{0}, std::move(list)));

  const std::string reply = dispatch(host, R"({"type":"sheetPictures","sheet":0})");
  EXPECT_LT(reply.size(), 3 * 40'000 + 600 * 300) << reply.size();
  const codec::json::Value v = parsed(reply);
  const codec::json::Value& ok = ok_of(v);
  ASSERT_TRUE(ok.find("media") && ok.find("pictures"));
  const auto& media = ok.find("media")->as_array();
  ASSERT_EQ(media.size(), 3u);
  std::set<std::string> ids;
  for (const codec::json::Value& m : media) {
    ids.insert(m.find("id")->as_string());
    EXPECT_EQ(m.find("contentType")->as_string(), "image/png");
    EXPECT_EQ(m.find("size")->as_double(), 30000.0);
    EXPECT_EQ(m.find("data")->as_string().size(), 40'000u);
  }
  EXPECT_EQ(ids.size(), 3u);
  const auto& pictures = ok.find("pictures")->as_array();
  ASSERT_EQ(pictures.size(), 600u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_FALSE(pictures[i].find("media"));
    EXPECT_EQ(pictures[i].find("mediaId")->as_string(), media[i % 3].find("id")->as_string()) << i;
  }
  EXPECT_EQ(dispatch(host, R"({"type":"sheetPictures","sheet":0})"), reply);
}

// Past either bound an image is listed without its bytes: one larger than
// the bound for one image, and those after the reply's whole bound is used.
TEST(PictureReplies, ImagesPastTheBoundsAreLeftOut) {
  const std::vector<model_sheet::Picture> list = {picture_of(image(100, 1), 0), picture_of(image(500, 2), 1),
                                                  picture_of(image(100, 3), 2), picture_of(image(100, 4), 3),
                                                  picture_of(image(100, 1), 4)};
  const reply::Pictures r = picture_queries::pictures_reply(list, 400, 250);
  ASSERT_EQ(r.media.size(), 4u);
  std::vector<bool> carried;
  for (const model_sheet::picture::MediaEntry& m : r.media) carried.push_back(m.data != nullptr);
  EXPECT_EQ(carried, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(r.media[1].size, 500u);
  EXPECT_EQ(r.pictures[4].media_id, r.media[0].id);
  EXPECT_FALSE(r.pictures[4].media);
  EXPECT_NE(r.media[0].id, r.media[3].id);
}

// An image too large for the reply: "sheetPictures" answers without its
// bytes at once, and "pictureMedia" gives them whole; an unknown picture or
// sheet is refused.
TEST(PictureReplies, ALargeImageIsFetchedApart) {
  CalcHost host = fresh_host();
  const std::vector<std::uint8_t> large = image(picture_queries::kImageInReply + 1, 9);
  ASSERT_TRUE(host.document().workbook.set_pictures(SheetId{0}, {picture_of(large, 0)}));
  const std::string reply = dispatch(host, R"({"type":"sheetPictures","sheet":0})");
  EXPECT_LT(reply.size(), 1000u) << reply;
  const codec::json::Value v = parsed(reply);
  const codec::json::Value& m = ok_of(v).find("media")->as_array().at(0);
  EXPECT_FALSE(m.find("data"));
  EXPECT_EQ(m.find("size")->as_double(), static_cast<double>(large.size()));

  const std::string whole = dispatch(host, R"({"type":"pictureMedia","sheet":0,"id":1})");
  const codec::json::Value w = parsed(whole);
  const codec::json::Value* media = ok_of(w).find("media");
  ASSERT_TRUE(media);
  EXPECT_EQ(media->find("contentType")->as_string(), "image/png");
  EXPECT_EQ(media->find("data")->as_string(), core_model::media::base64_encode(large));

  EXPECT_EQ(testing::error_code_of(dispatch(host, R"({"type":"pictureMedia","sheet":0,"id":2})")), "invalid_range");
  EXPECT_EQ(testing::error_code_of(dispatch(host, R"({"type":"pictureMedia","sheet":3,"id":1})")), "unknown_sheet");
}

}  // namespace
}  // namespace calc_core::dispatch
