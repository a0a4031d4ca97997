// A window's record over the real document host: what a fresh window's
// document reports, the undo limit, and how the file binding follows the
// document requests that succeed and those that fail.
#include <gtest/gtest.h>

#include <string>

#include "calc_shell/windows/doc.h"
#include "codec/json.h"

namespace calc_shell::windows {
namespace {

std::string set_input(int row, std::string_view input) {
  std::string text = R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":)" + std::to_string(row) +
                     R"(,"col":0,"input":)";
  codec::json::append_quoted(text, input);
  return text + "}}";
}

// A member of the reply's "ok" object, as JSON text; "<err>" for an error reply.
std::string member(std::string_view reply, std::string_view key) {
  auto v = codec::json::parse(reply);
  const codec::json::Value* ok = v ? v->find("ok") : nullptr;
  if (!ok) return "<err>";
  const codec::json::Value* envelope = ok->find("envelope");
  const codec::json::Value* m = (envelope ? envelope : &*ok)->find(key);
  if (!m) return "<absent>";
  std::string out;
  codec::json::Writer w(out);
  w.value(*m);
  return out;
}

TEST(DocumentHost, AFreshWindowIsCleanAtRevisionZeroWithNothingToUndo) {
  Doc doc(calc_document_host());
  EXPECT_EQ(dispatch(doc, R"({"type":"documentState"})"),
            R"({"ok":{"type":"documentState","dirty":false,"revision":0,"name":null}})");
  const std::string undo = dispatch(doc, R"({"type":"undo"})");
  EXPECT_EQ(member(undo, "revision"), "0");
  EXPECT_EQ(member(undo, "canUndo"), "false");
  EXPECT_EQ(member(undo, "dirty"), "false");
}

TEST(DocumentHost, KeepsTheLast200EditsToUndo) {
  Doc doc(calc_document_host());
  for (int i = 0; i < 201; ++i) ASSERT_EQ(member(dispatch(doc, set_input(i, "1")), "canUndo"), "true") << i;
  int undone = 0;
  while (member(dispatch(doc, R"({"type":"undo"})"), "canUndo") == "true") ++undone;
  EXPECT_EQ(undone + 1, 200);
  // The first edit fell off the stack: it stays, and the document is dirty
  // since no depth gives the saved state any more.
  EXPECT_EQ(dispatch(doc, R"({"type":"usedRange","sheet":0})"), R"({"ok":{"type":"usedRange","last":[0,0]}})");
  EXPECT_EQ(member(dispatch(doc, R"({"type":"documentState"})"), "dirty"), "true");
}

TEST(DocumentHost, WindowsHaveDocumentsOfTheirOwn) {
  Doc a(calc_document_host()), b(calc_document_host());
  ASSERT_EQ(member(dispatch(a, set_input(0, "1")), "revision"), "1");
  EXPECT_EQ(dispatch(b, R"({"type":"usedRange","sheet":0})"), R"({"ok":{"type":"usedRange","last":null}})");
  EXPECT_EQ(member(dispatch(b, R"({"type":"documentState"})"), "revision"), "0");
}

TEST(DocumentHost, TheBindingFollowsOnlyRequestsThatSucceed) {
  Doc doc(calc_document_host());
  doc.binding.opening("/w/book.xlsx");
  // An open that fails leaves the window opening that file.
  EXPECT_EQ(member(dispatch(doc, R"({"type":"openXlsx","bytesBase64":"!!","name":"book.xlsx"})"), "type"), "<err>");
  EXPECT_EQ(doc.binding.current(), std::nullopt);
  EXPECT_EQ(doc.binding.bound(), "/w/book.xlsx");
  // An edit or a refused request does not touch the binding.
  EXPECT_EQ(member(dispatch(doc, set_input(0, "x")), "canUndo"), "true");
  EXPECT_EQ(member(dispatch(doc, R"({"type":"newDocument","x":)"), "type"), "<err>");
  EXPECT_EQ(doc.binding.bound(), "/w/book.xlsx");
  EXPECT_FALSE(doc.binding.untouched());

  // A saved window that then starts a new document is fresh again.
  doc.binding.set("/w/saved.xlsx");
  EXPECT_EQ(member(dispatch(doc, R"({"type":"newDocument"})"), "type"), R"("info")");
  EXPECT_EQ(doc.binding.current(), std::nullopt);
  EXPECT_EQ(doc.binding.bound(), std::nullopt);
  EXPECT_TRUE(doc.binding.untouched());
  EXPECT_EQ(dispatch(doc, R"({"type":"usedRange","sheet":0})"), R"({"ok":{"type":"usedRange","last":null}})");
}

}  // namespace
}  // namespace calc_shell::windows
