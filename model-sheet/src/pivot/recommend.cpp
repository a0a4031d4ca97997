// Recommended pivot tables: fields profiled in one pass each, row categories
// and value fields picked from the profiles, the fixed patterns scored and
// cut, and the preview of a layout as display texts of its body.
#include "model_sheet/pivot/recommend.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "engine_formula/value/text.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/pivot/compute/context.h"
#include "model_sheet/pivot/compute/output.h"
#include "pivot/item_index.h"

namespace model_sheet::pivot::recommend {

namespace {

// Turns a pivot cache into a short, ranked list of suggested layouts, with captions and text
// previews. profile sums up one field's values; recommend_pivots uses the profiles to split the
// fields into row categories and summable values, then scores combinations of the two.
// recommendation_preview computes a layout in a temporary table and reads its body back as text.
// proposals runs these steps with one CtxShare built on the same cache, while the overloads
// without a share pass null and work from the cache alone.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Names that say the column numbers or identifies its rows.
bool identifier_name(std::string_view lower) {
  // Expects a name already in lower case, which finish supplies; "ID" in capitals would not match
  // here.
  if (lower == "id" || lower == "nr") return true;
  // The separator before "id" matters: "order id" and "order_id" match, while "paid" does not.
  if (lower.size() > 2 &&
      (ends_with(lower, " id") || ends_with(lower, "_id") || ends_with(lower, "nr") || ends_with(lower, "no.")))
    return true;
  return !lower.empty() && lower.front() == '#';
}

// A field fit for a row or column axis. The distinct count is kept beside the score because the
// column choice tests it again.
struct Category {
  std::uint32_t field = 0;
  std::uint32_t distinct = 0;
  double score = 0;
};

AxisField axis_on(std::uint32_t field) {
  AxisField a;
  a.field = field;
  return a;
}

DataField value_on(std::uint32_t field, AggFunc func) {
  DataField d;
  d.field = field;
  d.func = func;
  return d;
}

// Highest score first; ties keep the order they came in.
template <class T>
void sort_by_score(std::vector<T>& list) {
  // strong_order ranks every double, NaN included, so the comparison stays a valid ordering for
  // the sort whatever the scores are.
  std::ranges::stable_sort(list, [](const T& a, const T& b) {
    return std::strong_order(a.score, b.score) == std::strong_ordering::greater;
  });
}

// The profile of n non-blank values, `numbers` of them numbers, `distinct`
// keys, under the field's name.
Profile finish(const std::string& name, std::uint64_t n, std::uint64_t numbers, std::size_t distinct) {
  Profile p;
  p.distinct = static_cast<std::uint32_t>(distinct);
  // One non-blank value that is not a number makes the whole field non-numeric, and a field with
  // only blanks is not numeric either.
  p.numeric = numbers > 0 && numbers == n;
  p.empty = n == 0;
  const std::string lower = engine_formula::value::to_lower_full(name);
  // Besides the name, values that never repeat mark an identifier, but only for non-numeric fields
  // with at least 4 values: 5 different texts in 5 records count, 3 in 3 do not. Numeric fields
  // are exempt, as amounts often all differ.
  p.identifier_like = identifier_name(lower) || (!p.numeric && distinct == n && n >= 4);
  return p;
}

}  // namespace

Profile profile(const PivotCache& cache, std::uint32_t field) { return profile(cache, field, nullptr); }

Profile profile(const PivotCache& cache, std::uint32_t field, CtxShare* share) {
  if (field >= cache.fields.size()) return Profile{};
  const CacheField& f = cache.fields[field];
  // A plain source field's records point at its shared items: the values
  // are counted per item position, and only the items met are compared by
  // key, instead of hashing every record's value.
  if (f.group || f.formula) return profile_by_scan(cache, field);
  // Filled only without a share; items may refer to it, so it has to live as long as items does.
  std::vector<std::uint32_t> own;
  if (!share) own = cache.record_items(field);
  const std::vector<std::uint32_t>& items = share ? share->field_items(field) : own;
  const std::vector<Item>& shared = *f.shared_items;
  const std::vector<Record>& records = *cache.records;
  std::vector<std::uint64_t> counts(shared.size(), 0);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::uint32_t pos = r < items.size() ? items[r] : kNoItem;
    if (pos < counts.size()) {
      ++counts[pos];
      continue;
    }
    // A value that is not among the shared items (a cache not normalised):
    // the walk over the values decides.
    if (field < records[r].size() && !records[r][field].is_blank()) return profile_by_scan(cache, field);
  }
  std::uint64_t n = 0, numbers = 0;
  std::vector<const Item*> seen;
  ItemIndex index;
  const auto at = [&](std::uint32_t pos) -> const Item& { return *seen[pos]; };
  for (std::size_t i = 0; i < shared.size(); ++i) {
    const Item& item = shared[i];
    // Shared items that no record uses are skipped, so leftovers in the cache do not raise the
    // distinct count.
    if (counts[i] == 0 || item.is_blank()) continue;
    // Counted before the duplicate check: two shared items with equal keys both add their records
    // to n but only one entry to seen.
    n += counts[i];
    if (item.if_number()) numbers += counts[i];
    const std::uint64_t h = item_hash(item);
    if (index.find(item, h, at) == kNoItem) {
      // The position stored is the one the push_back below fills, so the two calls must stay
      // together; at turns such positions back into items.
      index.put(item, h, static_cast<std::uint32_t>(seen.size()), false, at);
      seen.push_back(&item);
    }
  }
  return finish(f.name, n, numbers, seen.size());
}

// Gives the same kind of profile by hashing each record's value, for grouped or calculated fields
// and for caches whose records hold values outside the shared items.
Profile profile_by_scan(const PivotCache& cache, std::uint32_t field) {
  if (field >= cache.fields.size()) return Profile{};
  std::uint64_t n = 0, numbers = 0;
  std::vector<const Item*> seen;
  ItemIndex index;
  const auto at = [&](std::uint32_t pos) -> const Item& { return *seen[pos]; };
  for (const Record& record : *cache.records) {
    // A record too short to hold the field counts as blank there.
    if (field >= record.size()) continue;
    const Item& item = record[field];
    if (item.is_blank()) continue;
    ++n;
    if (item.if_number()) ++numbers;
    const std::uint64_t h = item_hash(item);
    if (index.find(item, h, at) == kNoItem) {
      index.put(item, h, static_cast<std::uint32_t>(seen.size()), false, at);
      seen.push_back(&item);
    }
  }
  return finish(cache.fields[field].name, n, numbers, seen.size());
}

std::vector<Recommendation> recommend_pivots(const PivotCache& cache) { return recommend_pivots(cache, nullptr); }

std::vector<Recommendation> recommend_pivots(const PivotCache& cache, CtxShare* share) {
  std::vector<Recommendation> out;
  const std::size_t records = cache.records->size();
  if (records == 0 || cache.fields.empty()) return out;
  const auto r = static_cast<double>(records);

  const auto count = static_cast<std::uint32_t>(cache.fields.size());
  std::vector<Profile> profiles;
  profiles.reserve(count);
  for (std::uint32_t f = 0; f < count; ++f) profiles.push_back(profile(cache, f, share));

  std::vector<Category> categories;
  std::vector<bool> is_category(count, false);
  for (std::uint32_t f = 0; f < count; ++f) {
    const Profile& p = profiles[f];
    const bool date = cache.fields[f].kind == FieldKind::Date;
    // A numeric field is a category only with at most 12 distinct values and at least three
    // records per value on average: 10 values need 30 records.
    if (p.numeric && !date && (p.distinct > 12 || 3.0 * p.distinct > r)) continue;
    if (p.identifier_like || p.empty) continue;
    if (p.distinct < 2 || p.distinct > 50) continue;
    // Drops nearly unique fields: with 10 records the limit is 9. The floor of 2.0 lets two values
    // through when there are only 2 records, where 0.9 * r is 1.8.
    if (p.distinct > std::max(0.9 * r, 2.0)) continue;
    // Peaks at 1 for 6 distinct values and falls equally for half or double that: 3 and 12 both
    // give about 0.59.
    const double score = 1.0 / (1.0 + std::abs(std::log(p.distinct / 6.0)));
    if (!(score > 0)) continue;
    categories.push_back({f, p.distinct, score});
    is_category[f] = true;
  }
  sort_by_score(categories);

  std::vector<std::uint32_t> values;
  for (std::uint32_t f = 0; f < count; ++f) {
    const Profile& p = profiles[f];
    // A field already taken as a category is not summed too. The list keeps cache order, so
    // values[0] is the first suitable field, not the best scored.
    if (p.numeric && !p.identifier_like && cache.fields[f].kind != FieldKind::Date && !is_category[f])
      values.push_back(f);
  }

  const auto name = [&](std::uint32_t f) -> const std::string& { return cache.fields[f].name; };
  for (std::size_t at = 0; at < categories.size(); ++at) {
    const Category& c = categories[at];
    if (values.empty()) {
      Recommendation rec;
      rec.caption = fmt::format("Count of {} by {}", name(c.field), name(c.field));
      rec.fields.rows = {axis_on(c.field)};
      rec.fields.values = {value_on(c.field, AggFunc::Count)};
      rec.score = 0.8 * c.score;
      out.push_back(std::move(rec));
      continue;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      Recommendation rec;
      rec.caption = fmt::format("Sum of {} by {}", name(values[i]), name(c.field));
      rec.fields.rows = {axis_on(c.field)};
      rec.fields.values = {value_on(values[i], AggFunc::Sum)};
      // Later value fields weigh less: the factors run 1, 0.87, 0.77 and so on.
      rec.score = c.score / (1.0 + 0.15 * static_cast<double>(i));
      out.push_back(std::move(rec));
    }
    // Starting after the current category forms each pair once, with the better scored field on
    // the rows.
    for (std::size_t k = at + 1; k < categories.size(); ++k) {
      const Category& h = categories[k];
      if (h.distinct > 6) continue;
      Recommendation rec;
      rec.caption = fmt::format("Sum of {} by {} and {}", name(values[0]), name(c.field), name(h.field));
      rec.fields.rows = {axis_on(c.field)};
      rec.fields.cols = {axis_on(h.field)};
      rec.fields.values = {value_on(values[0], AggFunc::Sum)};
      // Both scores multiply, so a weak column field pulls the pair down: 1.0 and 0.59 give about
      // 0.41.
      rec.score = 0.7 * c.score * h.score;
      out.push_back(std::move(rec));
    }
    if (values.size() >= 2) {
      Recommendation rec;
      rec.caption = fmt::format("Sum of {} and Sum of {} by {}", name(values[0]), name(values[1]), name(c.field));
      rec.fields.rows = {axis_on(c.field)};
      rec.fields.values = {value_on(values[0], AggFunc::Sum), value_on(values[1], AggFunc::Sum)};
      rec.score = 0.6 * c.score;
      out.push_back(std::move(rec));
    }
  }
  // Must come before the cut, or the limit would keep the first layouts built rather than the
  // best.
  sort_by_score(out);
  if (out.size() > kMaxRecommendations) out.resize(kMaxRecommendations);
  return out;
}

std::vector<std::vector<std::string>> recommendation_preview(const PivotCache& cache, const PivotFields& fields,
                                                             std::size_t max_rows) {
  return recommendation_preview(cache, fields, max_rows, nullptr);
}

std::vector<std::vector<std::string>> recommendation_preview(const PivotCache& cache, const PivotFields& fields,
                                                             std::size_t max_rows, CtxShare* share) {
  std::vector<std::vector<std::string>> rows;
  PivotTable table(0, "Preview", cache.id, 0, 0);
  table.set_fields(fields);
  const auto output = table.compute(cache, share);
  // A failed computation and an empty body both give an empty preview, not an error.
  if (!output) return rows;
  const PivotRect& body = output->body_rect;
  if (body.r0 > body.r1 || body.c0 > body.c1) return rows;
  // The bounds are inclusive; the 64-bit counter can pass the largest 32-bit row, so the loop ends
  // even there.
  for (std::uint64_t row = body.r0; row <= body.r1 && rows.size() < max_rows; ++row) {
    std::vector<std::string>& texts = rows.emplace_back();
    texts.reserve(std::size_t{body.c1} - body.c0 + 1);
    for (std::uint64_t col = body.c0; col <= body.c1; ++col) {
      const auto cell = output->cell(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
      if (!cell) {
        // A missing cell still takes its place as an empty text, which keeps later columns
        // aligned.
        texts.emplace_back();
        continue;
      }
      const std::optional<std::string_view> code =
          cell->number_format ? std::optional<std::string_view>(*cell->number_format) : std::nullopt;
      texts.push_back(numfmt::format_cell(cell->value, code).text);
    }
  }
  return rows;
}

std::vector<Proposal> proposals(const PivotCache& cache, std::size_t max_rows) {
  std::vector<Proposal> out;
  CtxShare share(cache);
  for (Recommendation& rec : recommend_pivots(cache, &share)) {
    Proposal p;
    // Has to run before rec.fields is moved away below.
    p.preview = recommendation_preview(cache, rec.fields, max_rows, &share);
    p.caption = std::move(rec.caption);
    p.fields = std::move(rec.fields);
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace model_sheet::pivot::recommend
