// The kinds whose back end is not built yet, in one table: each answers
// "not_implemented", or what a workbook that cannot hold the objects asked
// about answers. An area that builds a kind removes its row here and in the
// dispatcher's table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "calc_core/dispatch/dispatch.h"
#include "samples.h"
#include "support.h"

namespace calc_core::dispatch {
namespace {

using testing::fresh_host;
using testing::samples;

std::string not_yet(std::string_view kind) {
  return R"({"err":{"code":"not_implemented","message":"request `)" + std::string(kind) +
         R"(` is not available yet"}})";
}

// Every row of the dispatcher's table with its answer.
TEST(DispatchPending, TheTableAndItsAnswers) {
  // Every request kind is built now; a kind added before its back end
  // gets its row here.
  const std::map<std::string_view, std::string> expected = {};
  ASSERT_EQ(samples().size(), kRequestKindCount);
  std::size_t rows = 0;
  for (std::size_t i = 0; i < kRequestKindCount; ++i) {
    const std::string_view kind = kRequestNames[i];
    const auto k = static_cast<RequestKind>(i);
    SCOPED_TRACE(kind);
    CalcHost host = fresh_host();
    const std::string reply = dispatch(host, samples().at(kind));
    auto row = expected.find(kind);
    EXPECT_EQ(pending_answer(k).has_value(), row != expected.end());
    if (row == expected.end()) {
      EXPECT_NE(testing::error_code_of(reply), "not_implemented") << reply;
      continue;
    }
    ++rows;
    EXPECT_EQ(reply, row->second);
    if (pending_answer(k)) {
      EXPECT_EQ(*pending_answer(k) == Standing::NotImplemented, reply == not_yet(kind));
    }
    EXPECT_EQ(host.revision(), 0u);
  }
  EXPECT_EQ(rows, kPendingKinds.size());
}

// The stand-in answers test the sheet first; a given sheet gets its entry.
TEST(DispatchPending, StandInsCheckTheSheetFirst) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"type":"sheetCharts","sheet":2})", R"({"err":{"code":"unknown_sheet","message":"unknown sheet 2"}})"},
      {R"({"type":"sheetSparklines","sheet":2})", R"({"err":{"code":"unknown_sheet","message":"unknown sheet 2"}})"},
      {R"({"type":"sheetPictures","sheet":2})", R"({"err":{"code":"unknown_sheet","message":"unknown sheet 2"}})"},
      {R"({"type":"chartData","sheet":2,"id":0})", R"({"err":{"code":"unknown_sheet","message":"unknown sheet 2"}})"},
      {R"({"type":"pivotAt","sheet":2,"row":0,"col":0})",
       R"({"err":{"code":"unknown_sheet","message":"unknown sheet 2"}})"},
      {R"({"type":"allComments","sheet":2})", R"({"err":{"code":"unknown_sheet","message":"unknown sheet 2"}})"},
      {R"({"type":"allComments","sheet":0})", R"({"ok":{"type":"comments","sheets":[{"sheet":0,"threads":[]}]}})"},
      {R"({"type":"allComments","sheet":null})", R"({"ok":{"type":"comments","sheets":[]}})"},
      // Kinds not built yet still read their members.
      {R"({"type":"goalSeek","sheet":0})", R"({"err":{"code":"bad_request","message":"missing field `setRow`"}})"},
  };
  for (auto [request, reply] : cases) {
    CalcHost host = fresh_host();
    EXPECT_EQ(dispatch(host, request), reply) << request;
  }
}

// The annotation queries answer from the store once it holds something.
TEST(DispatchAnnotations, CellAnnotationsAndAllCommentsReplies) {
  CalcHost host = fresh_host();
  EXPECT_EQ(dispatch(host, R"({"type":"cellAnnotations","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":16383})"),
            R"({"ok":{"type":"annotations","annotations":{"sheet":0,"notes":[],"threads":[],"hyperlinks":[],"formulaLinks":[]}}})");
  EXPECT_EQ(dispatch(host, R"({"type":"cellAnnotations","sheet":0,"r0":1,"c0":0,"r1":0,"c1":0})"),
            R"({"err":{"code":"invalid_range","message":"invalid range"}})");
  const std::string note = dispatch(
      host, R"({"type":"apply","command":{"type":"setNote","sheet":0,"row":1,"col":1,"text":[{"text":"hi"}],"author":"Ann"}})");
  EXPECT_NE(note.find(R"("annotations":[{"sheet":0,"notes":[{"row":1,"col":1,"author":"Ann","text":[{"text":"hi"}]}],"threads":[],"hyperlinks":[]}])"),
            std::string::npos)
      << note;
  EXPECT_NE(note.find(R"("note":true)"), std::string::npos) << note;
  (void)dispatch(host, R"({"type":"apply","command":{"type":"addComment","sheet":0,"row":0,"col":0,"text":"t","author":{"name":"Bo"},"date":"d"}})");
  EXPECT_EQ(dispatch(host, R"({"type":"cellAnnotations","sheet":0,"r0":1,"c0":1,"r1":1,"c1":1})"),
            R"({"ok":{"type":"annotations","annotations":{"sheet":0,"notes":[{"row":1,"col":1,"author":"Ann","text":[{"text":"hi"}]}],"threads":[],"hyperlinks":[],"formulaLinks":[]}}})");
  const std::string all = dispatch(host, R"({"type":"allComments"})");
  EXPECT_TRUE(all.starts_with(R"({"ok":{"type":"comments","sheets":[{"sheet":0,"threads":[{"id":"{)")) << all;
  EXPECT_TRUE(all.ends_with(R"(}","row":0,"col":0,"author":{"name":"Bo"},"date":"d","text":"t"}]}]}})")) << all;
}

// Every command kind is built: a bare apply of any kind never answers
// "not_implemented" (it reads, or fails as a bad request, or its handler
// refuses it); other faults of a command stay "bad_request".
TEST(DispatchPending, EveryCommandKindIsBuilt) {
  const std::pair<std::string_view, std::string> cases[] = {
      {R"({"type":"apply","command":{"type":"nope"}})", ""},
      {R"({"type":"apply","command":{"type":"setInput","sheet":0}})",
       R"({"err":{"code":"bad_request","message":"missing field `row`"}})"},
      {R"({"type":"apply","command":{"type":"setInput","input":"command `restorePivots` is not available yet"}})",
       R"({"err":{"code":"bad_request","message":"missing field `sheet`"}})"},
  };
  for (const auto& [request, reply] : cases) {
    CalcHost host = fresh_host();
    const std::string got = dispatch(host, request);
    if (reply.empty())
      EXPECT_EQ(testing::error_code_of(got), "bad_request") << request;
    else
      EXPECT_EQ(got, reply) << request;
    EXPECT_EQ(host.revision(), 0u) << request;
  }
  for (std::size_t k = 0; k < kCommandKindCount; ++k) {
    const std::string name(kCommandNames[k]);
    CalcHost host = fresh_host();
    const std::string got = dispatch(host, R"({"type":"apply","command":{"type":")" + name + R"("}})");
    EXPECT_EQ(got.find("is not available yet"), std::string::npos) << name << ": " << got;
  }
}

}  // namespace
}  // namespace calc_core::dispatch
