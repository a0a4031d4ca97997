// Comment ids: the ids in use, a fresh id for a new thread or reply, and new
// ids for the threads of a copied sheet. Both makers count on from 0 until a
// candidate is free; the overloads with a caller's set let a file reader or
// a sheet copy make many ids without rebuilding the set each time.
#include <string>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

std::set<std::string> Workbook::comment_ids() const {
  std::set<std::string> ids;
  for (const auto& [sheet, name] : sheets()) {
    for (const Thread& t : threads(sheet)) {
      ids.insert(t.id);
      for (const annotations::Reply& r : t.replies) ids.insert(r.id);
    }
  }
  return ids;
}

std::string Workbook::fresh_comment_id(std::string_view base) const {
  std::set<std::string> used = comment_ids();
  return fresh_comment_id(base, used);
}

std::string Workbook::fresh_comment_id(std::string_view base, std::set<std::string>& used) const {
  const std::string prefix = "comment:" + std::string(base) + ":";
  for (std::uint32_t n = 0;; ++n) {
    std::string id = annotations::guid(prefix + std::to_string(n));
    if (used.insert(id).second) return id;
  }
}

namespace {
void renew(std::string& id, SheetId copy, std::set<std::string>& used) {
  const std::string prefix = "copy:" + id + ":" + std::to_string(copy.id) + ":";
  for (std::uint32_t n = 0;; ++n) {
    std::string candidate = annotations::guid(prefix + std::to_string(n));
    if (used.insert(candidate).second) {
      id = std::move(candidate);
      return;
    }
  }
}
}  // namespace

void Workbook::renew_thread_ids(std::vector<Thread>& list, SheetId copy) const {
  std::set<std::string> used = comment_ids();
  renew_thread_ids(list, copy, used);
}

void Workbook::renew_thread_ids(std::vector<Thread>& list, SheetId copy, std::set<std::string>& used) const {
  for (Thread& t : list) {
    renew(t.id, copy, used);
    for (annotations::Reply& r : t.replies) renew(r.id, copy, used);
  }
}

}  // namespace model_sheet
