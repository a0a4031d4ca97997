// The affected set after a change and the evaluation order: a topological
// pass in cell order, and when cells are left over, one reported cycle and an
// order over strongly connected components.
#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <span>

#include "engine_formula/graph/dependency_graph.h"
#include "engine_formula/graph/flat_map.h"
#include "graph/kept_order.h"
#include "graph/sort_cells.h"

namespace engine_formula {

namespace {

using graph::Adjacency;
using graph::Node;
using MinHeap = std::priority_queue<Node, std::vector<Node>, std::greater<Node>>;

// The first place in [from, end) not smaller than `d`, where everything
// before `from` is smaller: found in doubling steps from `from`, so that a
// walk over sorted cells costs the log of each gap, not of the list.
template <typename It>
It gallop(It from, It end, const CellCoord& d) {
  It lo = from, hi = from;
  for (std::ptrdiff_t step = 1; hi != end && *hi < d; step *= 2) {
    lo = hi + 1;
    hi = end - lo > step ? lo + step : end;
  }
  return std::lower_bound(lo, hi, d);
}

// `deps(cell, out)` appends the direct dependents of a cell, unsorted and
// possibly repeated; each list is put in order and deduplicated here. A
// formula's readers mostly sit just below or beside it, so each is found by
// galloping from the formula's own node.
// The cells sorted and without repeats, as the nodes of an order.
std::vector<CellCoord> node_cells(std::vector<CellCoord> cells) {
  // A list grown cell by cell keeps up to half its room spare.
  if (cells.capacity() - cells.size() > cells.size() / 8) cells.shrink_to_fit();
  if (!std::is_sorted(cells.begin(), cells.end())) graph::sort_cells(cells);
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  if (cells.size() >= UINT32_MAX) throw std::length_error("dependency graph: too many formulas");
  return cells;
}

// The successor lists of `cells` (sorted, no repeats: the nodes) into `a`,
// whose own `cells` are left alone.
template <typename Deps>
void link(const std::vector<CellCoord>& cells, Adjacency& a, Deps&& deps) {
  a.first.clear();
  a.succ.clear();
  a.forward = true;
  a.first.reserve(cells.size() + 1);
  a.succ.reserve(cells.size());
  std::vector<CellCoord> scratch;
  const auto begin = cells.cbegin(), end = cells.cend();
  for (Node i = 0; i < cells.size(); ++i) {
    a.first.push_back(static_cast<std::uint32_t>(a.succ.size()));
    scratch.clear();
    deps(cells[i], scratch);
    if (scratch.empty()) continue;
    if (scratch.size() > 1 && !std::is_sorted(scratch.begin(), scratch.end())) graph::sort_cells(scratch);
    auto from = scratch.front() < cells[i] ? begin : begin + i;
    Node last = UINT32_MAX;
    for (const CellCoord& d : scratch) {
      from = gallop(from, end, d);
      if (from == end) break;
      if (*from != d) continue;
      const auto j = static_cast<Node>(from - begin);
      if (j == last) continue;
      a.succ.push_back(j);
      last = j;
      a.forward = a.forward && j > i;
    }
    if (a.succ.size() >= UINT32_MAX) throw std::length_error("dependency graph: too many edges");
  }
  a.first.push_back(static_cast<std::uint32_t>(a.succ.size()));
}

template <typename Deps>
Adjacency build(std::vector<CellCoord> set, Deps&& deps) {
  Adjacency a;
  a.cells = node_cells(std::move(set));
  link(a.cells, a, deps);
  return a;
}

// The topological pass; `left` marks the nodes it could not take.
// Takes nodes in topological order from `initial` (the nodes without
// unplaced predecessors, ascending), always the smallest ready one: only the
// nodes freed later go through the heap. `indegree` counts each node's
// unplaced predecessors and is used up; `take` gets the nodes in order.
template <typename Take>
void take_in_order(const Adjacency& a, const std::vector<Node>& initial,
                   std::vector<std::uint32_t>& indegree, Take&& take) {
  MinHeap ready;
  std::size_t next_initial = 0;
  while (next_initial < initial.size() || !ready.empty()) {
    Node u;
    if (ready.empty() || (next_initial < initial.size() && initial[next_initial] < ready.top())) {
      u = initial[next_initial++];
    } else {
      u = ready.top();
      ready.pop();
    }
    take(u);
    for (Node v : a.of(u)) {
      if (--indegree[v] == 0) ready.push(v);
    }
  }
}

std::vector<Node> topological(const Adjacency& a, std::vector<bool>& left) {
  const std::size_t n = a.cells.size();
  std::vector<std::uint32_t> indegree(n, 0);
  for (Node v : a.succ) ++indegree[v];
  std::vector<Node> initial;
  for (Node i = 0; i < n; ++i) {
    if (indegree[i] == 0) initial.push_back(i);
  }
  std::vector<Node> order;
  order.reserve(n);
  take_in_order(a, initial, indegree, [&](Node u) { order.push_back(u); });
  left.assign(n, false);
  for (Node i = 0; i < n; ++i) left[i] = indegree[i] > 0;
  return order;
}

// Walks from the smallest left node to its smallest left precedent until a
// node repeats; the repeated stretch, rotated to start at its smallest cell.
std::vector<CellCoord> find_cycle(const Adjacency& a, const std::vector<bool>& left) {
  const std::size_t n = a.cells.size();
  std::vector<Node> smallest_pred(n, static_cast<Node>(n));
  // Visiting sources in ascending order makes the first pred seen the smallest.
  for (Node u = 0; u < n; ++u) {
    if (!left[u]) continue;
    for (Node v : a.of(u)) {
      if (left[v] && smallest_pred[v] == n) smallest_pred[v] = u;
    }
  }
  Node start = 0;
  while (!left[start]) ++start;
  std::vector<Node> path{start};
  std::vector<std::size_t> on_path(n, SIZE_MAX);
  on_path[start] = 0;
  Node cur = start;
  for (;;) {
    const Node p = smallest_pred[cur];
    if (on_path[p] != SIZE_MAX) {
      std::vector<Node> cyc(path.begin() + static_cast<std::ptrdiff_t>(on_path[p]), path.end());
      std::rotate(cyc.begin(), std::min_element(cyc.begin(), cyc.end()), cyc.end());
      std::vector<CellCoord> out;
      out.reserve(cyc.size());
      for (Node v : cyc) out.push_back(a.cells[v]);
      return out;
    }
    on_path[p] = path.size();
    path.push_back(p);
    cur = p;
  }
}

// Tarjan's strongly connected components with an explicit stack; components
// are numbered in completion order, members ascending.
std::vector<std::vector<Node>> components(const Adjacency& a, std::vector<std::uint32_t>& comp_of) {
  const std::size_t n = a.cells.size();
  constexpr std::uint32_t kUnvisited = UINT32_MAX;
  std::vector<std::uint32_t> index(n, kUnvisited), low(n, 0);
  std::vector<bool> on_stack(n, false);
  std::vector<Node> stack;
  std::vector<std::pair<Node, std::size_t>> work;
  std::vector<std::vector<Node>> comps;
  comp_of.assign(n, 0);
  std::uint32_t next_index = 0;
  for (Node root = 0; root < n; ++root) {
    if (index[root] != kUnvisited) continue;
    work.emplace_back(root, 0);
    index[root] = low[root] = next_index++;
    stack.push_back(root);
    on_stack[root] = true;
    while (!work.empty()) {
      auto& [v, next] = work.back();
      if (next < a.of(v).size()) {
        const Node w = a.of(v)[next++];
        if (index[w] == kUnvisited) {
          index[w] = low[w] = next_index++;
          stack.push_back(w);
          on_stack[w] = true;
          work.emplace_back(w, 0);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      const Node done = v;
      work.pop_back();
      if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
      if (low[done] == index[done]) {
        std::vector<Node> comp;
        Node w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          comp_of[w] = static_cast<std::uint32_t>(comps.size());
          comp.push_back(w);
        } while (w != done);
        std::sort(comp.begin(), comp.end());
        comps.push_back(std::move(comp));
      }
    }
  }
  return comps;
}

void component_order(const Adjacency& a, Schedule& out) {
  std::vector<std::uint32_t> comp_of;
  const auto comps = components(a, comp_of);
  const std::size_t k = comps.size();
  std::vector<std::vector<std::uint32_t>> edges(k);
  std::vector<std::uint32_t> indegree(k, 0);
  for (std::uint32_t c = 0; c < k; ++c) {
    for (Node u : comps[c]) {
      for (Node v : a.of(u)) {
        if (comp_of[v] != c) edges[c].push_back(comp_of[v]);
      }
    }
    std::sort(edges[c].begin(), edges[c].end());
    edges[c].erase(std::unique(edges[c].begin(), edges[c].end()), edges[c].end());
    for (std::uint32_t d : edges[c]) ++indegree[d];
  }
  for (std::uint32_t c = 0; c < k; ++c) {
    const auto own = a.of(comps[c][0]);
    const bool self_loop =
        comps[c].size() == 1 && std::find(own.begin(), own.end(), comps[c][0]) != own.end();
    if (comps[c].size() >= 2 || self_loop) {
      for (Node u : comps[c]) out.cyclic.push_back(a.cells[u]);
    }
  }
  std::sort(out.cyclic.begin(), out.cyclic.end());
  using Key = std::pair<Node, std::uint32_t>;  // (smallest member, component)
  std::priority_queue<Key, std::vector<Key>, std::greater<Key>> ready;
  for (std::uint32_t c = 0; c < k; ++c) {
    if (indegree[c] == 0) ready.emplace(comps[c][0], c);
  }
  out.order.clear();
  out.order.reserve(a.cells.size());
  while (!ready.empty()) {
    const std::uint32_t c = ready.top().second;
    ready.pop();
    for (Node u : comps[c]) out.order.push_back(a.cells[u]);
    for (std::uint32_t d : edges[c]) {
      if (--indegree[d] == 0) ready.emplace(comps[d][0], d);
    }
  }
}

}  // namespace

std::vector<CellCoord> DependencyGraph::affected(std::span<const CellCoord> changed) const {
  graph::FlatSet<CellCoord> seen;
  std::vector<CellCoord> out;
  std::vector<CellCoord> deps;
  // `out` doubles as the work list: everything before `next` has had its
  // dependents added.
  for (const CellCoord& c : changed) {
    if (is_formula(c)) {
      if (seen.insert(c)) out.push_back(c);  // its dependents follow from the list
      continue;
    }
    deps.clear();
    append_direct_dependents(c, deps);
    for (const CellCoord& d : deps) {
      if (seen.insert(d)) out.push_back(d);
    }
  }
  for (std::size_t next = 0; next < out.size(); ++next) {
    deps.clear();
    append_direct_dependents(out[next], deps);
    for (const CellCoord& d : deps) {
      if (seen.insert(d)) out.push_back(d);
    }
  }
  graph::sort_cells(out);
  return out;
}

namespace {

// The order over an adjacency: the topological pass, or with cells left over
// one reported cycle and the order over strongly connected components.
Schedule order_of(const Adjacency& a) {
  std::vector<bool> left;
  const std::vector<Node> order = topological(a, left);
  Schedule out;
  if (order.size() == a.cells.size()) {
    out.order.reserve(order.size());
    for (Node v : order) out.order.push_back(a.cells[v]);
    return out;
  }
  out.cycle = find_cycle(a, left);
  component_order(a, out);
  return out;
}

// From this many affected cells, and a quarter of every formula, an edit
// builds the kept order when there is none: later wide edits reuse it.
constexpr std::size_t kWideAffected = 4096;
// An affected set of at least this share of every node (1 / n) is put in
// node order by a pass over the marks rather than by a sort; in an order in
// cell order, the pass finds the rest of the set as well.
constexpr std::size_t kMarkScanShare = 16;

}  // namespace

Schedule DependencyGraph::schedule(std::span<const CellCoord> cells) const {
  return order_of(build(std::vector<CellCoord>(cells.begin(), cells.end()),
                        [this](const CellCoord& c, std::vector<CellCoord>& out) {
                          append_direct_dependents(c, out);
                        }));
}

const graph::KeptOrder& DependencyGraph::kept() const {
  if (!kept_) {
    auto k = std::make_unique<graph::KeptOrder>();
    // The order's nodes are the listed cells from here on.
    std::vector<CellCoord> all = listed_ ? std::move(*listed_) : sorted_formula_cells();
    listed_.reset();
    if (reads_before_ && spill_areas_.empty()) {
      // Every edge leads to a later cell: the order is the cells' own, and
      // the successor lists wait for the first edit that needs them.
      k->full.order = node_cells(std::move(all));
      k->in_cell_order = true;
      k->linked = false;
      kept_ = std::move(k);
      return *kept_;
    }
    k->adjacency = build(std::move(all), [this](const CellCoord& c, std::vector<CellCoord>& out) {
      append_direct_dependents(c, out);
    });
    // Most sheets read only cells above and to the left, and then the order
    // is the nodes' own: the cells are kept once, as the order.
    if (k->adjacency.forward) {
      k->full.order = std::move(k->adjacency.cells);
      k->adjacency.cells = std::vector<CellCoord>();
      k->in_cell_order = true;
    } else {
      k->full = order_of(k->adjacency);
    }
    kept_ = std::move(k);
  }
  return *kept_;
}

const Schedule& DependencyGraph::kept_schedule() const { return kept().full; }

Schedule DependencyGraph::full_schedule() const {
  if (!keep_order_) {
    const std::vector<CellCoord> all = formula_cells();
    return schedule(all);
  }
  return kept_schedule();
}

std::uint64_t DependencyGraph::full_order_stamp() const noexcept {
  return keep_order_ && kept_ ? kept_->stamp : 0;
}

void DependencyGraph::set_keep_order(bool keep) noexcept {
  keep_order_ = keep;
  if (!keep) drop_kept();
}

Schedule DependencyGraph::schedule_affected(std::span<const CellCoord> changed) const {
  if (!keep_order_) return schedule(affected(changed));
  if (!kept_) {
    std::vector<CellCoord> set = affected(changed);
    if (set.size() < kWideAffected || set.size() * 4 < formulas_.size()) return schedule(set);
    kept();
  }
  graph::KeptOrder& k = *kept_;
  if (!k.linked) {
    link(k.full.order, k.adjacency, [this](const CellCoord& c, std::vector<CellCoord>& out) {
      append_direct_dependents(c, out);
    });
    k.linked = true;
  }
  const Adjacency& a = k.adjacency;
  const std::vector<CellCoord>& nodes = k.cells();
  // The scratch is made by the first edit: a load that only recalculates
  // everything never needs it.
  if (k.mark.size() != nodes.size()) {
    k.mark.assign(nodes.size(), 0);
    k.indegree.assign(nodes.size(), 0);
    k.generation = 0;
  }
  if (++k.generation == 0) {
    std::fill(k.mark.begin(), k.mark.end(), 0);
    k.generation = 1;
  }
  const std::uint32_t gen = k.generation;
  // The affected set by node number: the changed formulas, the formulas
  // reading a changed cell, and everything reachable from them.
  std::vector<Node> set;
  auto add = [&](Node v) {
    if (k.mark[v] == gen) return;
    k.mark[v] = gen;
    set.push_back(v);
  };
  // A sorted list of changed cells (every reader of a column whose extent
  // moved) is walked along the nodes like the dependents below.
  const bool changed_sorted = std::is_sorted(changed.begin(), changed.end());
  auto at = nodes.begin();
  auto add_cell = [&](const CellCoord& c) {
    at = changed_sorted ? gallop(at, nodes.end(), c) : std::lower_bound(nodes.begin(), nodes.end(), c);
    if (at == nodes.end() || *at != c) return false;
    add(static_cast<Node>(at - nodes.begin()));
    return true;
  };
  std::vector<CellCoord> deps;
  for (const CellCoord& c : changed) {
    if (add_cell(c)) continue;
    deps.clear();
    append_direct_dependents(c, deps);
    // The dependents in cell order are found by one walk along the nodes,
    // galloping from the last one found: a changed cell read by a whole
    // column of formulas costs a step per reader, not a search.
    if (!std::is_sorted(deps.begin(), deps.end())) graph::sort_cells(deps);
    auto from = nodes.begin();
    for (const CellCoord& d : deps) {
      from = gallop(from, nodes.end(), d);
      if (from != nodes.end() && *from == d) add(static_cast<Node>(from - nodes.begin()));
    }
  }
  // The closure: by following the successor lists from each member, or,
  // once the set is a good part of an order in cell order, by one ascending
  // pass over the marks from the smallest member. Every edge there leads to
  // a later node, so a member's successors are marked before the pass comes
  // to them, and the pass lists the set in node order as it goes. Following
  // the lists of a wide set jumps about the scratch (a row's readers lie a
  // row's length of nodes further on), where the pass reads it in order.
  const std::size_t sweep_from = k.in_cell_order ? nodes.size() / kMarkScanShare : SIZE_MAX;
  std::size_t expanded = 0;
  for (; expanded < set.size() && set.size() < sweep_from; ++expanded) {
    for (Node v : a.of(set[expanded])) add(v);
  }
  if (expanded < set.size()) {
    const Node smallest = *std::min_element(set.begin(), set.end());
    const auto end = static_cast<Node>(nodes.size());
    set.resize(end - smallest);
    // Through plain pointers: the compiler cannot tell the set's writes from
    // the marks and would load every array's address again at each node.
    std::uint32_t* const mark = k.mark.data();
    const std::uint32_t* const first = a.first.data();
    const Node* const succ = a.succ.data();
    Node* const into = set.data();
    std::size_t n = 0;
    for (Node u = smallest; u < end; ++u) {
      if (mark[u] != gen) continue;
      into[n++] = u;
      for (std::uint32_t e = first[u], stop = first[u + 1]; e < stop; ++e) mark[succ[e]] = gen;
    }
    set.resize(n);
  }
  if (set.size() == nodes.size()) {
    // Every formula: the full schedule, each cell at its own place.
    Schedule out = k.full;
    out.kept_nodes.resize(out.order.size());
    std::iota(out.kept_nodes.begin(), out.kept_nodes.end(), 0u);
    return out;
  }

  // The topological pass over the set alone, exactly as over an adjacency
  // built for it: numbers keep their order, and the set is closed under
  // successors, so every edge from it stays inside it.
  if (!std::is_sorted(set.begin(), set.end())) {
    if (set.size() >= nodes.size() / kMarkScanShare) {
      // Much of the order: one pass over the marks lists the set in node
      // order in less time than sorting it.
      std::size_t n = 0;
      for (Node v = 0; v < nodes.size(); ++v) {
        if (k.mark[v] == gen) set[n++] = v;
      }
    } else {
      std::sort(set.begin(), set.end());
    }
  }
  Schedule out;
  out.order.reserve(set.size());
  if (k.in_cell_order) {
    // Every edge leads to a later node, so the smallest node left is always
    // ready: the set's order is its node order.
    for (Node u : set) out.order.push_back(nodes[u]);
    out.kept_nodes = std::move(set);
    return out;
  }
  // Counted afresh here: an order in cell order never needs the counts.
  for (Node u : set) k.indegree[u] = 0;
  for (Node u : set) {
    for (Node v : a.of(u)) ++k.indegree[v];
  }
  std::vector<Node> initial;
  for (Node u : set) {
    if (k.indegree[u] == 0) initial.push_back(u);
  }
  take_in_order(a, initial, k.indegree, [&](Node u) { out.order.push_back(nodes[u]); });
  if (out.order.size() == set.size()) return out;
  // A cycle: the component order is built over the set's own adjacency.
  std::vector<CellCoord> cells;
  cells.reserve(set.size());
  for (Node u : set) cells.push_back(nodes[u]);
  return schedule(cells);
}

}  // namespace engine_formula
