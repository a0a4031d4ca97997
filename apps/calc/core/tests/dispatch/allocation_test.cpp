// Edits whose memory runs out part way, through the protocol: one chosen
// allocation of the request fails, and whatever the reply, the host is
// either as it was or holds the whole edit. The program's allocation
// functions are replaced for that, which is why this test is a program of
// its own: the failure is exact and the same on every run, where a limit
// on the address space is neither (and sanitizers reserve more than any
// such limit allows).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "support.h"

namespace {

// The allocations left before the one that fails; negative: none fails.
std::atomic<long> g_left{-1};

void* allocate(std::size_t n) {
  if (g_left.load(std::memory_order_relaxed) >= 0 && g_left.fetch_sub(1, std::memory_order_relaxed) == 0)
    throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t n, std::align_val_t a) {
  if (g_left.load(std::memory_order_relaxed) >= 0 && g_left.fetch_sub(1, std::memory_order_relaxed) == 0)
    throw std::bad_alloc();
  const auto align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace calc_core::dispatch {
namespace {

using testing::error_code_of;
using testing::fresh_host;
using testing::HostState;
using testing::parsed;
using testing::state_of;

std::string set_input_command(std::uint32_t row, std::uint32_t col, const std::string& text) {
  return R"({"type":"setInput","sheet":0,"row":)" + std::to_string(row) + R"(,"col":)" + std::to_string(col) +
         R"(,"input":")" + text + "\"}";
}

// The allocation that fails goes from the first on, in steps that grow by
// half, until the edit no longer meets it: each edit is tried at a few
// dozen points spread over everything it allocates.
TEST(DispatchAllocation, AnEditThatRunsOutOfMemoryIsWholeOrNothing) {
  std::string chain = R"({"type":"compound","commands":[)";
  for (std::uint32_t r = 0; r < 30; ++r)
    chain += (r ? "," : "") + set_input_command(r, 3, "=D" + std::to_string(r + 3) + "+1");
  chain += "]}";
  const std::string commands[] = {
      chain,
      R"({"type":"pasteRange","sheet":0,"r0":10,"c0":0,"src":[0,0,0,1,1],)"
      R"("cells":[{"dr":0,"dc":0,"input":"p"},{"dr":1,"dc":1,"input":"=A1*3"}],)"
      R"("mode":"all","cut":false,"repeatRows":2,"repeatCols":1})",
      R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":5,"c1":1,"keys":[{"col":0,"ascending":false}],)"
      R"("hasHeader":false,"caseSensitive":false})",
      R"({"type":"fillRange","sheet":0,"src":{"r0":0,"c0":1,"r1":1,"c1":1},"dst":{"r0":2,"c0":1,"r1":9,"c1":1},"mode":"auto"})",
      R"({"type":"clearRange","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1})",
      R"({"type":"createTable","sheet":0,"r0":20,"c0":0,"r1":22,"c1":1,"hasHeaders":true})",
      R"({"type":"defineName","def":{"name":"Price","refersTo":"Sheet1!$B$2"}})",
      R"({"type":"mergeCells","sheet":0,"r0":10,"c0":0,"r1":11,"c1":1})",
      R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":5,"c1":1,"patch":{"font":{"bold":true}}})",
      R"({"type":"applyStyle","sheet":0,"r0":0,"c0":1,"r1":1048575,"c1":1,"patch":{"font":{"italic":true}}})",
  };
  for (const std::string& command : commands) {
    const std::string request = testing::apply_request(command);
    // A table made over cells is tried at every allocation: it writes its
    // header cells and then stores the table and builds the engine's copy,
    // and a failure between them, or in gathering its undo afterwards, must
    // take the header cells back (both were once missed between the points).
    const bool every = command.find("createTable") != std::string::npos;
    for (long fail_at = 0;; fail_at += every ? 1 : fail_at / 2 + 1) {
      CalcHost host = fresh_host();
      for (std::uint32_t r = 0; r < 6; ++r) {
        ASSERT_EQ(error_code_of(dispatch(host, testing::set_input(r, 0, std::to_string(6 - r)))), "");
        ASSERT_EQ(error_code_of(dispatch(host, testing::set_input(r, 1, "=A" + std::to_string(r + 1) + "*2"))), "");
      }
      ASSERT_EQ(error_code_of(dispatch(host, R"({"type":"markSaved"})")), "");
      const HostState before = state_of(host);
      g_left = fail_at;
      const std::string reply = dispatch(host, request);
      const bool met = g_left.exchange(-1) < 0;
      const std::string code = error_code_of(reply);
      if (!met) {
        // Past the last allocation of the edit: it went through.
        ASSERT_EQ(code, "") << command;
        break;
      }
      if (code.empty() || host.undo_depth() == before.undo + 1) {
        // The edit went through whole, with its undo step (the reply alone
        // may have failed to be written).
        EXPECT_EQ(host.undo_depth(), before.undo + 1) << command << " failing at " << fail_at;
        EXPECT_EQ(host.revision(), before.revision + 1) << command << " failing at " << fail_at;
      } else {
        const HostState after = state_of(host);
        EXPECT_EQ(after.cells, before.cells) << command << " failing at " << fail_at << ": " << reply.substr(0, 200);
        EXPECT_EQ(after.revision, before.revision) << command << " failing at " << fail_at;
        EXPECT_EQ(after.undo, before.undo) << command << " failing at " << fail_at;
        EXPECT_EQ(after.redo, before.redo) << command << " failing at " << fail_at;
        EXPECT_EQ(after.dirty, before.dirty) << command << " failing at " << fail_at;
        EXPECT_EQ(after.xlsx, before.xlsx) << command << " failing at " << fail_at;
      }
    }
  }
}

// An edit that finishes the newest one ("follows") and runs out of memory
// at any allocation, its join to that edit's undo entry included: the host
// is as it was, or holds the edit joined to the one it follows, so that one
// undo still takes both back.
TEST(DispatchAllocation, AFollowingEditThatRunsOutOfMemoryIsJoinedOrNothing) {
  for (long fail_at = 0;; ++fail_at) {
    CalcHost host = fresh_host();
    ASSERT_EQ(error_code_of(dispatch(host, testing::set_input(0, 0, "7"))), "");
    const std::string first = dispatch(host, testing::set_input(0, 1, "=A1*2"));
    const auto revision = testing::envelope_of(first).find("revision")->as_unsigned();
    const HostState before = state_of(host);
    const std::string request = R"({"type":"apply","follows":)" + std::to_string(revision) +
                                R"(,"command":)" + set_input_command(0, 2, "=B1+1") + "}";
    g_left = fail_at;
    const std::string reply = dispatch(host, request);
    const bool met = g_left.exchange(-1) < 0;
    const std::string code = error_code_of(reply);
    if (!met) {
      ASSERT_EQ(code, "");
      break;
    }
    const HostState after = state_of(host);
    if (after.revision == before.revision + 1) {
      EXPECT_EQ(host.undo_depth(), before.undo) << "failing at " << fail_at;
      (void)dispatch(host, R"({"type":"undo"})");
      EXPECT_EQ(host.document().cell_view(engine_formula::CellCoord{SheetId{0}, 0, 1}).input, "")
          << "failing at " << fail_at;
      EXPECT_EQ(host.document().cell_view(engine_formula::CellCoord{SheetId{0}, 0, 2}).input, "")
          << "failing at " << fail_at;
    } else {
      EXPECT_EQ(after.cells, before.cells)
          << "failing at " << fail_at << ": " << reply.substr(0, 200);
      EXPECT_EQ(after.revision, before.revision) << "failing at " << fail_at;
      EXPECT_EQ(after.undo, before.undo) << "failing at " << fail_at;
      EXPECT_EQ(after.redo, before.redo) << "failing at " << fail_at;
      EXPECT_EQ(after.dirty, before.dirty) << "failing at " << fail_at;
    }
  }
}

}  // namespace
}  // namespace calc_core::dispatch
