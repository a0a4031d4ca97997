// The evaluation order kept between recalculations: the successor lists of
// every formula cell and the schedule of all of them, built once and dropped
// by any change of what some formula reads (a registration, a removal, a
// spill area that moves). Edits schedule their affected cells from it by
// node number, without probing the reverse index again.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "engine_formula/graph/dependency_graph.h"

namespace engine_formula::graph {

using Node = std::uint32_t;

// Successor lists by node number, packed one after another (node i's list is
// succ[first[i]] .. succ[first[i + 1]]); nodes are numbered in ascending cell
// order, so comparing numbers is comparing cells.
struct Adjacency {
  std::vector<CellCoord> cells;
  std::vector<std::uint32_t> first;
  std::vector<Node> succ;
  // Every edge leads to a later node (so there is no cycle, and the node
  // order is an evaluation order).
  bool forward = true;

  std::span<const Node> of(Node i) const noexcept {
    return std::span<const Node>(succ).subspan(first[i], first[i + 1] - first[i]);
  }
};

// Where the stamps of kept orders come from: each order built gets its own.
inline std::atomic<std::uint64_t> g_next_order_stamp{1};

struct KeptOrder {
  // Tells this order from every other one ever built.
  std::uint64_t stamp = g_next_order_stamp.fetch_add(1, std::memory_order_relaxed);
  // With `in_cell_order` the full order lists the cells in node order, and
  // the adjacency's own copy of them is dropped.
  Adjacency adjacency;
  Schedule full;
  bool in_cell_order = false;
  // Off while the successor lists are not built yet (an order known to be
  // the cells' own needs none until an edit schedules from it).
  bool linked = true;

  // The cell of each node.
  const std::vector<CellCoord>& cells() const noexcept {
    return in_cell_order ? full.order : adjacency.cells;
  }
  // Scratch of the edits, by node: `mark[i] == generation` puts node i in the
  // current edit's set, and `indegree[i]` is then its count of unplaced
  // predecessors in that set (counted only when the order is not the cells'
  // own). Nothing is cleared between edits; both are
  // sized by the first edit.
  std::vector<std::uint32_t> mark;
  std::vector<std::uint32_t> indegree;
  std::uint32_t generation = 0;
};

}  // namespace engine_formula::graph
