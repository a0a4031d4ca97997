// Reading and writing of a snapshot's notes, comment threads, hyperlinks
// and the workbook's persons.
// snapshot.h marks these members apart(); a member added to one of their
// records needs nothing here. Only the family's own headers are included
// (not snapshot.h, which sees every feature): the types named below are the
// members' types there, and a mismatch fails at link time.
#include <vector>

#include "codec/json/apart.h"
#include "model_sheet/annotations/hyperlink.h"
#include "model_sheet/annotations/note.h"
#include "model_sheet/annotations/person.h"
#include "model_sheet/annotations/thread.h"

namespace an = model_sheet::annotations;
using codec::json::Streamed;

template struct codec::json::Apart<Streamed<std::vector<an::Note>>>;
template struct codec::json::Apart<Streamed<std::vector<an::Thread>>>;
template struct codec::json::Apart<Streamed<std::vector<an::Hyperlink>>>;
template struct codec::json::Apart<Streamed<std::vector<an::Person>>>;
