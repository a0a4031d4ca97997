// CellStyleMap: the styles set on single cells of one sheet, kept compact
// (runs of equal neighbouring cells in bands of 16 rows, a block of 256
// columns of a band turning into a plain array once it is crowded) with the
// counts of styled cells per row and per column that give the style extent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine_formula/parser/structural.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/style/style_table.h"

namespace model_sheet {

class CellStyleMap {
 public:
  // One styled cell as the walks hand it out.
  struct Styled {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    StyleId id = 0;
    friend bool operator==(const Styled&, const Styled&) = default;
  };

  // The cell's own style; 0 when it has none. Coordinates outside the grid
  // have none.
  StyleId get(std::uint32_t row, std::uint32_t col) const noexcept;
  // Stores the id (0 removes the entry) and gives the previous one, 0 when
  // the cell had none. Coordinates outside the grid are ignored.
  StyleId set(std::uint32_t row, std::uint32_t col, StyleId id);

  // The number of styled cells.
  std::uint64_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // The largest row and the largest column holding a styled cell.
  std::optional<std::uint32_t> last_row() const noexcept;
  std::optional<std::uint32_t> last_col() const noexcept;
  // How many styled cells a row or a column holds.
  std::uint32_t row_count(std::uint32_t row) const noexcept;
  std::uint32_t col_count(std::uint32_t col) const noexcept;
  // How many styled cells carry each id, ascending by id (ids with none left
  // out).
  // The view is built (and may allocate) when asked for after an edit; it
  // stays valid until the next edit.
  const std::map<StyleId, std::uint64_t>& id_counts() const;

  // Calls fn(row, c0, c1, id) for the runs of equal styled cells inside the
  // rectangle (clipped to it), row by row and left to right, until fn gives
  // false; gives false when it was stopped. Cost follows the stored runs,
  // never the area of the rectangle.
  template <class Fn>
  bool for_each_run(const engine_formula::CellRect& rect, Fn&& fn) const;

  // The first styled cell inside the rectangle at or after (row, col) in
  // row-major order, (row, col) lying inside the rectangle.
  std::optional<Styled> next_at_or_after(const engine_formula::CellRect& rect, std::uint32_t row,
                                         std::uint32_t col) const;
  // The same cell with the rest of its run of equal cells inside the
  // rectangle: cells (row, col) to (row, last_col) all carry id.
  struct Run {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t last_col = 0;
    StyleId id = 0;
  };
  std::optional<Run> next_run_at_or_after(const engine_formula::CellRect& rect, std::uint32_t row,
                                          std::uint32_t col) const;

  // Every styled cell in row-major order.
  std::vector<Styled> entries() const;

  // The map after a row or column edit or a cell shift: each entry where
  // CellShift::map_cell puts its cell, entries whose cell is deleted or
  // pushed off the sheet dropped. Built from the runs, so the cost follows
  // the number of runs and never the area they cover.
  CellStyleMap shifted(const engine_formula::CellShift& shift) const;
  // The map after many blocks of whole rows (or columns) were inserted or
  // deleted at once, in one pass over the runs.
  CellStyleMap shifted(const engine_formula::LineEdits& lines) const;

  void clear() noexcept;

  // Same cells with the same ids, however they are laid out inside.
  friend bool operator==(const CellStyleMap& a, const CellStyleMap& b);

 private:
  static constexpr std::uint32_t kBandRows = 16;
  static constexpr std::uint32_t kBlockCols = 256;
  static constexpr std::uint32_t kBlocks = engine_formula::MAX_COLS / kBlockCols;
  // A block of 16 x 256 cells with more runs than this becomes an array
  // (12 KiB of runs against 16 KiB of ids), so that edits in crowded parts of
  // a sheet never move long vectors.
  static constexpr std::uint16_t kDenseRuns = 1024;
  // A band with more runs than this turns its most crowded block into an
  // array, so that no edit moves more than 48 KiB of runs.
  static constexpr std::size_t kBandRuns = 4096;

  // A run never crosses a block edge, so that a block's runs can be counted
  // and moved into an array on their own. Eight bytes, so that the runs of a
  // band of scattered cells share few cache lines.
  struct BandRun {
    std::uint32_t c0 : 14 = 0;
    std::uint32_t c1 : 14 = 0;
    std::uint32_t row : 4 = 0;  // within the band
    StyleId id = 0;

    BandRun() = default;
    BandRun(std::uint32_t first, std::uint32_t last, std::uint32_t r, StyleId style)
        : c0(first), c1(last), row(r), id(style) {}
  };
  struct DenseBlock {
    std::uint32_t block = 0;
    std::uint32_t count = 0;     // styled cells
    std::vector<StyleId> ids;    // kBandRows * kBlockCols, row by row
  };
  // What reads and overwrites need of a band fills one cache line: the runs,
  // where each row's runs begin and whether any block is an array. The rest
  // (arrays, counts) lives in a second allocation that only edits changing
  // the number of cells or runs, and reads of array blocks, look at.
  struct Cold {
    std::uint64_t dense_mask = 0;    // a bit per block held in `dense`
    std::vector<DenseBlock> dense;   // ascending by block
    std::uint32_t total = 0;
    std::array<std::uint32_t, kBandRows> row_counts{};
    // Runs per sparse block, kept while the band holds arrays or is laid out
    // in bulk; a band without arrays counts them again before it makes one.
    std::array<std::uint16_t, kBlocks> block_runs{};
  };
  // Copies what it points at, so that a band copies as a value.
  class ColdPtr {
   public:
    ColdPtr() = default;
    explicit ColdPtr(std::unique_ptr<Cold> p) : p_(std::move(p)) {}
    ColdPtr(const ColdPtr& o) : p_(o.p_ ? std::make_unique<Cold>(*o.p_) : nullptr) {}
    ColdPtr(ColdPtr&&) noexcept = default;
    ColdPtr& operator=(const ColdPtr& o) {
      if (this != &o) p_ = o.p_ ? std::make_unique<Cold>(*o.p_) : nullptr;
      return *this;
    }
    ColdPtr& operator=(ColdPtr&&) noexcept = default;
    Cold* operator->() const noexcept { return p_.get(); }
    Cold& operator*() const noexcept { return *p_; }
    Cold* get() const noexcept { return p_.get(); }
    explicit operator bool() const noexcept { return p_ != nullptr; }

   private:
    std::unique_ptr<Cold> p_;
  };
  // A band holding no array keeps its rows in their entries (see RowEntry)
  // and its run list empty; a band holding arrays keeps every row's runs in
  // its list.
  struct alignas(64) Band {
    std::vector<BandRun> runs;  // sorted by (row, c0), outside dense blocks
    // Index of the first run of rows 1..15 (row 0 starts at 0).
    std::array<std::uint16_t, kBandRows - 1> starts{};
    bool any_dense = false;     // cold->dense_mask != 0
    ColdPtr cold;               // set for every band held by the map

    // An empty band ready to be filled.
    static Band made() {
      Band b;
      b.cold = ColdPtr(std::make_unique<Cold>());
      return b;
    }
    bool is_dense(std::uint32_t block) const noexcept {
      return any_dense && (cold->dense_mask >> block & 1) != 0;
    }
    void mark_dense(std::uint32_t block, bool on) noexcept {
      if (on) {
        cold->dense_mask |= std::uint64_t{1} << block;
      } else {
        cold->dense_mask &= ~(std::uint64_t{1} << block);
      }
      any_dense = cold->dense_mask != 0;
    }
    const DenseBlock* find_dense(std::uint32_t block) const noexcept;
    std::size_t row_begin(std::uint32_t r) const noexcept { return r == 0 ? 0 : starts[r - 1]; }
    std::size_t row_end(std::uint32_t r) const noexcept {
      return r + 1 < kBandRows ? starts[r] : runs.size();
    }
    // The first run of row r that reaches column c or lies after it.
    std::size_t first_run(std::uint32_t r, std::uint32_t c) const noexcept;
    // Sets the row starts from the runs.
    void index_rows() noexcept;
    // Calls fn for the runs of row r between columns c0 and c1: the sparse
    // ones given (the row's, in order) and those of the band's arrays.
    template <class Fn>
    bool row_runs(const BandRun* sparse, std::size_t n, std::uint32_t r, std::uint32_t c0,
                  std::uint32_t c1, std::uint32_t row, Fn&& fn) const;
  };

  static_assert(sizeof(BandRun) == 8);
  static_assert(sizeof(StyleId) == 4);  // an array row's ids fill a block as its runs would
  static_assert(sizeof(Band) == 64);

  // The home of a row of a band holding no array, so that reads and writes
  // of it never wait for the band's line: a row of at most two runs lives in
  // its entry alone, and a row of more runs in a block of its own (RunPool)
  // that the entry points at, so that a split or a join moves that row's
  // runs only. Word a: bits 0-1 the kind, then the first run, or the number
  // of runs (bits 2-17) and the block's size class (bits 18-22); word b: the
  // second run (bit 0 set when there is one) or the block's address. A run
  // packs its first column at bit 2, its last at bit 16 and its id at bit 32.
  struct RowEntry {
    static constexpr std::uint64_t kEmpty = 0;    // no styled cell in the row
    static constexpr std::uint64_t kInline = 1;   // the runs are here, and only here
    static constexpr std::uint64_t kAskBand = 2;  // arrays: every row is in the band
    static constexpr std::uint64_t kRunsAt = 3;   // the runs are in the block at b
    std::uint64_t a = kEmpty;
    std::uint64_t b = 0;

    std::uint64_t kind() const noexcept { return a & 3; }
    // The number of runs and the block of a row of kind kRunsAt.
    std::size_t count() const noexcept { return a >> 2 & 0xffff; }
    unsigned size_class() const noexcept { return static_cast<unsigned>(a >> 18 & 0x1f); }
    BandRun* block() const noexcept {
      return reinterpret_cast<BandRun*>(static_cast<std::uintptr_t>(b));
    }
    void set_block(BandRun* runs, std::size_t n, unsigned size_class) noexcept {
      a = kRunsAt | std::uint64_t{n} << 2 | std::uint64_t{size_class} << 18;
      b = reinterpret_cast<std::uintptr_t>(runs);
    }

    // A row of kind kRunsAt whose cells lie close together may keep a plain
    // array of ids in its block instead (bit 23 set), one id per column from
    // the column in bits 2-15 on, 0 where a cell has none, so that a restyle
    // of one of its cells is a store with no search and no split or join.
    // The array lies inside one block of columns and holds 16 << size_class
    // ids, the same bytes as the runs of that class.
    static constexpr std::uint64_t kIdsFlag = std::uint64_t{1} << 23;
    // Arrays are made for rows of at most this span.
    static constexpr std::uint32_t kMaxIds = 64;
    bool holds_ids() const noexcept { return (a & (kIdsFlag | 3)) == (kIdsFlag | kRunsAt); }
    std::uint32_t ids_first() const noexcept { return static_cast<std::uint32_t>(a >> 2 & 0x3fff); }
    static std::uint32_t ids_capacity(unsigned size_class) noexcept { return 16u << size_class; }
    StyleId* ids() const noexcept {
      return reinterpret_cast<StyleId*>(static_cast<std::uintptr_t>(b));
    }
    void set_ids(StyleId* ids, std::uint32_t first, unsigned size_class) noexcept {
      a = kRunsAt | kIdsFlag | std::uint64_t{first} << 2 | std::uint64_t{size_class} << 18;
      b = reinterpret_cast<std::uintptr_t>(ids);
    }
    // The runs of equal neighbouring cells of an array row, in order (at
    // most kMaxIds); gives their number.
    std::size_t id_runs(BandRun* out, std::uint32_t row) const noexcept {
      const StyleId* v = ids();
      const std::uint32_t first = ids_first();
      const std::uint32_t n = ids_capacity(size_class());
      std::size_t count = 0;
      for (std::uint32_t i = 0; i < n;) {
        std::uint32_t last = i;
        while (last + 1 < n && v[last + 1] == v[i]) ++last;
        if (v[i] != 0) out[count++] = BandRun(first + i, first + last, row, v[i]);
        i = last + 1;
      }
      return count;
    }
    // The runs of a row of any kind but kAskBand: in the entry, the block, or
    // made from the array into `scratch` (kMaxIds runs); gives their number.
    std::size_t runs_of(std::uint32_t row, BandRun* scratch, const BandRun*& runs) const noexcept {
      runs = scratch;
      switch (kind()) {
        case kInline:
          return inline_runs(scratch, row);
        case kRunsAt:
          if (holds_ids()) return id_runs(scratch, row);
          runs = block();
          return count();
        default:
          return 0;
      }
    }

    static std::uint64_t pack(const BandRun& run) noexcept {
      return std::uint64_t{run.c0} << 2 | std::uint64_t{run.c1} << 16 | std::uint64_t{run.id} << 32;
    }
    static BandRun unpack(std::uint64_t w, std::uint32_t row) noexcept {
      return BandRun(static_cast<std::uint32_t>(w >> 2 & 0x3fff),
                     static_cast<std::uint32_t>(w >> 16 & 0x3fff), row,
                     static_cast<StyleId>(w >> 32));
    }
    static std::uint32_t first_col(std::uint64_t w) noexcept {
      return static_cast<std::uint32_t>(w >> 2 & 0x3fff);
    }
    static std::uint32_t cells_of(std::uint64_t w) noexcept {
      return static_cast<std::uint32_t>((w >> 16 & 0x3fff) - (w >> 2 & 0x3fff) + 1);
    }
    // The id of the packed run when it covers the column, else 0.
    static StyleId id_at(std::uint64_t w, std::uint32_t col) noexcept {
      const auto c0 = static_cast<std::uint32_t>(w >> 2 & 0x3fff);
      const auto c1 = static_cast<std::uint32_t>(w >> 16 & 0x3fff);
      return c0 <= col && col <= c1 ? static_cast<StyleId>(w >> 32) : 0;
    }
    // The runs of an inline entry, in order; gives their number.
    std::size_t inline_runs(BandRun* out, std::uint32_t row) const noexcept {
      out[0] = unpack(a, row);
      if ((b & 1) == 0) return 1;
      out[1] = unpack(b, row);
      return 2;
    }
    // An inline entry of one or two runs, or an empty one.
    void set_inline(const BandRun* runs, std::size_t n) noexcept {
      a = n == 0 ? kEmpty : pack(runs[0]) | kInline;
      b = n == 2 ? pack(runs[1]) | 1 : 0;
    }
  };

  // The blocks of rows of more than two runs: size class k holds 8 << k
  // runs in 2^k cache lines, cut from slabs, with a list of the freed blocks
  // of each class, so that making, growing and dropping a row's block costs
  // no call into the allocator and the blocks of a map lie close together.
  // Slabs grow with the pool up to 2 MiB, and those are asked to be backed
  // by huge pages, so that reads of a large map's blocks do not each wait on
  // a page walk. The blocks go with the pool.
  class RunPool {
   public:
    static constexpr unsigned kClasses = 16;
    // The smallest class holding n runs.
    static unsigned class_of(std::size_t n) noexcept {
      unsigned k = 0;
      while ((std::size_t{8} << k) < n) ++k;
      return k;
    }
    static std::size_t capacity(unsigned k) noexcept { return std::size_t{8} << k; }
    RunPool() = default;
    RunPool(const RunPool&) = delete;
    RunPool& operator=(const RunPool&) = delete;
    // The source is left empty, so that it never hands out what it gave up.
    RunPool(RunPool&& o) noexcept { *this = std::move(o); }
    RunPool& operator=(RunPool&& o) noexcept;
    BandRun* take(unsigned k);
    // 2^k lines for other tables of the map, zeroed; they go with the pool.
    void* take_zeroed(unsigned k);
    void give(BandRun* runs, unsigned k) noexcept;
    void clear() noexcept;

   private:
    struct alignas(64) Line {
      unsigned char bytes[64];
    };
    static constexpr std::size_t kFirstSlabLines = 64;
    static constexpr std::size_t kHugeSlabLines = (std::size_t{2} << 20) / sizeof(Line);
    struct Slab {
      Line* lines = nullptr;
      std::size_t count = 0;
      bool mapped = false;  // by map_huge, else by new[]
      Slab() = default;
      Slab(Line* l, std::size_t n, bool m) : lines(l), count(n), mapped(m) {}
      Slab(Slab&& o) noexcept : lines(std::exchange(o.lines, nullptr)), count(o.count), mapped(o.mapped) {}
      Slab& operator=(Slab&& o) noexcept {
        std::swap(lines, o.lines);
        std::swap(count, o.count);
        std::swap(mapped, o.mapped);
        return *this;
      }
      ~Slab();
    };
    std::vector<Slab> slabs_;
    std::size_t slab_lines_ = 0;  // lines held in slabs
    Line* next_ = nullptr;    // the unused rest of the last slab
    std::size_t left_ = 0;    // lines at next_
    std::array<void*, kClasses> free_{};
  };

  // The bands by index (row / kBandRows), each in its place of a table of
  // 256 chunks of 256 bands (a chunk allocated on first use), so that a read
  // finds its band's line without a further lookup, with a bit per band for
  // the ordered walks, and a row entry for each row of the bands held (in
  // leaves of 256 rows). Every band index of the sheet fits: 65,536. Whoever
  // changes a band's run list or arrays in place has its rows indexed again.
  class Bands {
   public:
    static constexpr std::uint32_t kCount = engine_formula::MAX_ROWS / kBandRows;

    Bands() = default;
    // A copy holds blocks of its own.
    Bands(const Bands& o);
    Bands(Bands&& o) noexcept { *this = std::move(o); }
    Bands& operator=(const Bands& o);
    // The source is left empty.
    Bands& operator=(Bands&& o) noexcept;

    const Band* find(std::uint32_t index) const noexcept {
      const Band* chunk = chunks_.empty() ? nullptr : chunks_[index / kChunk].get();
      if (chunk == nullptr) return nullptr;
      const Band* b = chunk + index % kChunk;
      return b->cold ? b : nullptr;
    }
    Band* find(std::uint32_t index) noexcept {
      return const_cast<Band*>(std::as_const(*this).find(index));
    }
    // The band at index, made empty when it did not exist.
    Band& insert(std::uint32_t index);
    // Places a band made elsewhere (its cold part set) at index, with the
    // entries of its rows of at most two runs when these are not in its run
    // list (the band holding no array).
    Band& put(std::uint32_t index, Band&& band,
              const std::array<RowEntry, kBandRows>* short_rows = nullptr);
    void erase(std::uint32_t index);
    // The first band index at or after `from` that holds a band.
    std::optional<std::uint32_t> next(std::uint32_t from) const noexcept;
    std::optional<std::uint32_t> last() const noexcept;
    bool empty() const noexcept { return count_ == 0; }
    std::size_t size() const noexcept { return count_; }
    void clear() noexcept;

    // The entry of a sheet row; null when no band near it was ever held.
    const RowEntry* row_entry(std::uint32_t row) const noexcept {
      if (rows_.empty()) return nullptr;
      const RowEntry* leaf = rows_[row / kLeafRows];
      return leaf == nullptr ? nullptr : leaf + row % kLeafRows;
    }
    RowEntry& entry(std::uint32_t row) noexcept { return rows_[row / kLeafRows][row % kLeafRows]; }
    // Gives the row (of a band holding no array) its n runs, in its entry or
    // in a block, in place of what it held.
    void home_row(std::uint32_t row, const BandRun* runs, std::size_t n);
    // Turns a row kept as runs in a block (its band holding no array) into
    // an array of ids when its cells lie close enough together.
    void narrow_row(RowEntry& e);
    // Makes the row empty, its block given back.
    void drop_row(RowEntry& e) noexcept;
    // Sets the entries of the band's rows: with arrays, every row is in the
    // band's run list; without, the rows in the list move to their homes
    // and the list is left empty (rows already at home stay there).
    void index_band(std::uint32_t index);
    // Moves every row of the band at index from its home into the band's
    // run list, before the band's blocks turn into arrays.
    void expand_band(std::uint32_t index);
    RunPool& pool() noexcept { return pool_; }

   private:
    RowEntry* new_leaf();

    static constexpr std::uint32_t kChunk = 256;
    static constexpr std::uint32_t kLeafRows = 256;
    static constexpr std::uint32_t kLeaves = engine_formula::MAX_ROWS / kLeafRows;

    std::vector<std::unique_ptr<Band[]>> chunks_;  // kCount / kChunk once any band exists
    std::vector<std::uint64_t> used_;              // a bit per band index
    std::size_t count_ = 0;
    // kLeaves once any band exists; the leaves are lines of the pool, so that
    // a large map's entries lie in huge pages too.
    std::vector<RowEntry*> rows_;
    RunPool pool_;  // the blocks of the rows and the leaves of entries
  };

  // Builds a map from runs handed over in row-major order (shifted()).
  class Builder;

  // Turns the blocks that grew too crowded into arrays; the last step of
  // laying out a band in bulk.
  static void settle(Band& band);
  // shifted() for an edit of whole rows: every row keeps its runs and array
  // lines as they are and only changes band.
  void shift_rows(const engine_formula::StructuralOp& op, CellStyleMap& out) const;

  // The first of n runs of one row that reaches column c, n when none does.
  static std::size_t first_reaching(const BandRun* runs, std::size_t n, std::uint32_t c) noexcept;
  // Sets column c of a row whose runs are runs[begin, end) to id, splitting
  // and joining runs (only within the cell's block); gives the previous id.
  template <class Runs>
  static StyleId edit_row(Runs& runs, std::size_t begin, std::size_t end, std::uint32_t r,
                          std::uint32_t c, StyleId id);
  // Edits the band's runs; gives the previous id.
  static StyleId set_sparse(Band& band, std::uint32_t r, std::uint32_t c, StyleId id);
  // set() past its overwrites of single cells through the row's entry.
  [[gnu::noinline]] StyleId set_slow(std::uint32_t row, std::uint32_t col, StyleId id);
  // set() for a row at home in its entry or its block (its band holding no
  // array); gives the previous id.
  StyleId set_home(RowEntry& e, std::uint32_t row, std::uint32_t col, StyleId id);
  // The block to turn into an array once the band at index (holding none,
  // its rows at home) has grown too crowded, the cell just written lying in
  // block.
  std::optional<std::uint32_t> crowded_block(std::uint32_t index, std::uint32_t block) const;
  static void make_dense(Band& band, std::uint32_t block);
  // Turns the blocks whose flag is set into arrays, in one pass over the runs.
  static void make_dense(Band& band, const std::array<bool, kBlocks>& blocks);
  // The counts of cells after the cell (row r of the band at index) went
  // from old to id; the band goes once it holds no cell.
  void count_cell(Band& band, std::uint32_t index, std::uint32_t r, std::uint32_t col, StyleId old,
                  StyleId id);
  void count_column(std::uint32_t col, int delta);
  void count_id(StyleId id, std::int64_t delta);
  void take_id_counts(const CellStyleMap& from);

  Bands bands_;
  std::vector<std::uint32_t> col_counts_;  // allocated on first use
  std::uint32_t last_col_ = 0;
  std::uint64_t size_ = 0;
  // Cells per id: a flat array for the ids a style table hands out, a map
  // for any larger ones, and the ordered view id_counts() gives.
  static constexpr StyleId kFlatIds = 1u << 16;
  std::vector<std::uint64_t> id_flat_;
  std::map<StyleId, std::uint64_t> id_over_;
  mutable std::map<StyleId, std::uint64_t> id_view_;
  mutable bool id_view_stale_ = false;
};

[[gnu::always_inline]] inline std::size_t CellStyleMap::first_reaching(const BandRun* runs,
                                                                        std::size_t n,
                                                                        std::uint32_t c) noexcept {
  // Runs of a row are disjoint and sorted, so their ends are sorted too. A
  // search whose steps depend only on n takes no branch on the data and few
  // instructions, so reads of other cells stay in flight meanwhile.
  if (n == 0) return 0;
  std::size_t lo = 0;
  for (std::size_t len = n; len > 1;) {
    const std::size_t half = len / 2;
    lo += runs[lo + half - 1].c1 < c ? half : 0;
    len -= half;
  }
  return lo + (runs[lo].c1 < c ? 1 : 0);
}

template <class Fn>
bool CellStyleMap::Band::row_runs(const BandRun* sparse, std::size_t n, std::uint32_t r,
                                  std::uint32_t c0, std::uint32_t c1, std::uint32_t row,
                                  Fn&& fn) const {
  // Sparse runs and dense blocks of the row, merged by column.
  std::size_t i = first_reaching(sparse, n, c0);
  const DenseBlock* d = nullptr;
  const DenseBlock* dense_end = nullptr;
  if (any_dense) {
    d = cold->dense.data();
    dense_end = d + cold->dense.size();
  }
  while (d != dense_end && (d->block + 1) * kBlockCols <= c0) ++d;
  while (true) {
    const bool run_left = i < n && sparse[i].c0 <= c1;
    const bool dense_left = d != dense_end && d->block * kBlockCols <= c1;
    if (!run_left && !dense_left) return true;
    if (run_left && (!dense_left || sparse[i].c0 < d->block * kBlockCols)) {
      const BandRun& run = sparse[i++];
      if (!fn(row, run.c0 < c0 ? c0 : std::uint32_t{run.c0},
              run.c1 > c1 ? c1 : std::uint32_t{run.c1}, run.id))
        return false;
      continue;
    }
    const std::uint32_t base = d->block * kBlockCols;
    const StyleId* line = d->ids.data() + r * kBlockCols;
    std::uint32_t c = c0 > base ? c0 - base : 0;
    const std::uint32_t end = c1 - base < kBlockCols - 1 ? c1 - base : kBlockCols - 1;
    while (c <= end) {
      const StyleId id = line[c];
      std::uint32_t last = c;
      while (last < end && line[last + 1] == id) ++last;
      if (id != 0 && !fn(row, base + c, base + last, id)) return false;
      c = last + 1;
    }
    ++d;
  }
}

template <class Fn>
bool CellStyleMap::for_each_run(const engine_formula::CellRect& rect, Fn&& fn) const {
  if (rect.r0 > rect.r1 || rect.c0 > rect.c1) return true;
  // The runs of a row kept as ids; made once, as its runs zero themselves.
  BandRun scratch[RowEntry::kMaxIds];
  for (std::optional<std::uint32_t> index = bands_.next(rect.r0 / kBandRows); index;
       index = *index + 1 < Bands::kCount ? bands_.next(*index + 1) : std::nullopt) {
    const std::uint64_t base = std::uint64_t{*index} * kBandRows;
    if (base > rect.r1) break;
    const Band& band = *bands_.find(*index);
    const std::uint32_t first = rect.r0 > base ? static_cast<std::uint32_t>(rect.r0 - base) : 0;
    const std::uint64_t last64 = rect.r1 - base < kBandRows - 1 ? rect.r1 - base : kBandRows - 1;
    const auto last = static_cast<std::uint32_t>(last64);
    for (std::uint32_t r = first; r <= last; ++r) {
      const auto row = static_cast<std::uint32_t>(base + r);
      if (!band.any_dense) {
        // The entries hold the rows, without the band's second part.
        const RowEntry& e = *bands_.row_entry(row);
        if (e.kind() == RowEntry::kEmpty) continue;
        const BandRun* runs = nullptr;
        const std::size_t n = e.runs_of(r, scratch, runs);
        if (!band.row_runs(runs, n, r, rect.c0, rect.c1, row, fn)) return false;
        continue;
      }
      if (band.cold->row_counts[r] == 0) continue;
      const std::size_t begin = band.row_begin(r);
      if (!band.row_runs(band.runs.data() + begin, band.row_end(r) - begin, r, rect.c0, rect.c1,
                         row, fn))
        return false;
    }
  }
  return true;
}

}  // namespace model_sheet
