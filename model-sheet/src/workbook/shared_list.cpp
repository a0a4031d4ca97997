// The JSON reads and writes of the shared sheet-object lists, compiled here
// once for every item type a sheet holds in a SharedList.
#include "model_sheet/workbook/shared_list.h"

#include "model_sheet/annotations/hyperlink.h"
#include "model_sheet/annotations/note.h"
#include "model_sheet/annotations/thread.h"

namespace model_sheet {

// Both functions delegate to the codec of a plain vector, so a shared list has the same JSON form
// as a std::vector of its items. The template bodies live in this source file, and the explicit
// instantiations at the end provide them to other units.
template <class T>
codec::json::Status read_shared_list(const codec::json::Reader& r, const codec::json::Value& v,
                                     SharedList<T>& out) {
  // Parsing fills a local vector, so a failed read returns its status with `out` unchanged.
  std::vector<T> list;
  if (auto s = codec::json::Codec<std::vector<T>>::read(r, v, list); !s) return s;
  out = SharedList<T>(std::move(list));
  return {};
}

template <class T>
void write_shared_list(codec::json::Writer& w, const SharedList<T>& l) {
  codec::json::Codec<std::vector<T>>::write(w, l.get());
}

// A further item type needs its own line below and its header above; without them its callers
// would not link.
#define MODEL_SHEET_SHARED_LIST_JSON(T)                                                          \
  template codec::json::Status read_shared_list<T>(const codec::json::Reader&, const codec::json::Value&, \
                                                   SharedList<T>&);                              \
  template void write_shared_list<T>(codec::json::Writer&, const SharedList<T>&);

MODEL_SHEET_SHARED_LIST_JSON(annotations::Note)
MODEL_SHEET_SHARED_LIST_JSON(annotations::Thread)
MODEL_SHEET_SHARED_LIST_JSON(annotations::Hyperlink)

#undef MODEL_SHEET_SHARED_LIST_JSON

}  // namespace model_sheet
