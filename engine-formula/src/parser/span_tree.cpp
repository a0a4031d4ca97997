// SpanTree's copy, comparison and destruction over explicit work stacks, so
// that the deep trees of long flat formulas never recurse per level.
#include "engine_formula/parser/parser.h"

#include <cstdint>
#include <utility>

namespace engine_formula {

SpanTree::SpanTree(const SpanTree& other) : start(other.start), end(other.end) {
  std::vector<std::pair<const SpanTree*, SpanTree*>> work;
  work.emplace_back(&other, this);
  while (!work.empty()) {
    auto [src, dst] = work.back();
    work.pop_back();
    // Sized once, so the addresses pushed below stay valid.
    dst->children.resize(src->children.size());
    for (std::size_t i = 0; i < src->children.size(); ++i) {
      dst->children[i].start = src->children[i].start;
      dst->children[i].end = src->children[i].end;
      work.emplace_back(&src->children[i], &dst->children[i]);
    }
  }
}

SpanTree& SpanTree::operator=(const SpanTree& other) {
  if (this != &other) *this = SpanTree(other);
  return *this;
}

SpanTree& SpanTree::operator=(SpanTree&& other) noexcept {
  if (this != &other) {
    SpanTree old(std::move(*this));  // destroyed without recursion below
    children = std::move(other.children);
    start = other.start;
    end = other.end;
  }
  return *this;
}

namespace {
// How many ~SpanTree calls are running on this thread: shallow trees go by
// ordinary recursion, which allocates nothing; deeper levels are taken
// apart over a work stack.
thread_local std::uint32_t t_destroy_depth = 0;
constexpr std::uint32_t kRecursiveDestroyDepth = 64;
}  // namespace

SpanTree::~SpanTree() {
  if (children.empty()) return;
  if (t_destroy_depth < kRecursiveDestroyDepth) {
    ++t_destroy_depth;
    children.clear();
    --t_destroy_depth;
    return;
  }
  std::vector<SpanTree> pending = std::move(children);
  while (!pending.empty()) {
    SpanTree last = std::move(pending.back());
    pending.pop_back();
    for (SpanTree& c : last.children) pending.push_back(std::move(c));
    last.children.clear();
  }
}

void SpanTree::shift(std::size_t offset) {
  std::vector<SpanTree*> work{this};
  while (!work.empty()) {
    SpanTree* n = work.back();
    work.pop_back();
    n->start += offset;
    n->end += offset;
    for (SpanTree& c : n->children) work.push_back(&c);
  }
}

bool SpanTree::operator==(const SpanTree& other) const {
  std::vector<std::pair<const SpanTree*, const SpanTree*>> work;
  work.emplace_back(this, &other);
  while (!work.empty()) {
    auto [a, b] = work.back();
    work.pop_back();
    if (a->start != b->start || a->end != b->end || a->children.size() != b->children.size())
      return false;
    for (std::size_t i = 0; i < a->children.size(); ++i)
      work.emplace_back(&a->children[i], &b->children[i]);
  }
  return true;
}

}  // namespace engine_formula
