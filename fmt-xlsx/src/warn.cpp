// Load warnings: rendering, the catalogue, the collector with its cap.
#include "fmt_xlsx/warn.h"

namespace fmt_xlsx::warn {

namespace {

// Each entry pairs a code with the pattern Note::text() fills in. A name in braces must match the
// name given to with() exactly, or the braces show up in the message. Codes have to be unique,
// because the lookup takes the first match. In the last entry the literal is split in two because
// a hex escape swallows the hex digits that follow it, and the "a" of "and" would be one.
constexpr CatalogueEntry kCatalogue[] = {
    {"xlsx.styles.tableStylesDropped", "table styles dropped: {error}"},
    {"xlsx.styles.gradient", "gradient fills approximated (no fill)"},
    {"xlsx.styles.numFmtUndefined", "number format id {id} is not defined (locale-dependent built-in); read as General"},
    {"xlsx.styles.pivotTableStyle", "pivot table style \"{name}\" is not supported; dropped"},
    {"xlsx.styles.tableStyleDuplicate", "table style \"{name}\" is duplicate or built-in; dropped"},
    {"xlsx.sheet.noPart", "sheet \"{sheet}\" has no part; dropped"},
    {"xlsx.sheet.notWorksheet", "sheet \"{sheet}\" is not a worksheet ({relType}); dropped"},
    {"xlsx.sheet.allHidden", "sheet \"{sheet}\": every sheet is hidden; this one is shown"},
    {"xlsx.chartSheet.noChart", "chart sheet \"{sheet}\" has no chart"},
    {"xlsx.package.partDropped", "part {part} ({contentType}) dropped"},
    {"xlsx.name.sheetMissing", "defined name \"{name}\": its sheet is missing; dropped"},
    {"xlsx.name.dropped", "defined name \"{name}\" ({formula}) dropped: {error}"},
    {"xlsx.sheet.mergeInvalid", "sheet \"{sheet}\": invalid merged cells dropped: {ranges}"},
    {"xlsx.sheet.backgroundPicture", "sheet \"{sheet}\": background picture kept unchanged (read-only)"},
    {"xlsx.sheet.oleObjects", "sheet \"{sheet}\": OLE objects kept unchanged (read-only)"},
    {"xlsx.sheet.formControls", "sheet \"{sheet}\": form controls kept unchanged (read-only)"},
    {"xlsx.formula.sharedNoMaster", "sheet \"{sheet}\": {cell}: shared formula {index} has no master; cached value kept"},
    {"xlsx.formula.dataTable", "sheet \"{sheet}\": {cell}: data table formula dropped; cached value kept"},
    {"xlsx.formula.unsupported", "sheet \"{sheet}\": {cell}: formula \"{formula}\" not supported ({error}); cached value kept"},
    {"xlsx.cell.sharedStringRange", "sheet \"{sheet}\": {cell}: shared string {index} out of range"},
    {"xlsx.cell.unknownError", "sheet \"{sheet}\": {cell}: unknown error \"{value}\" kept as text"},
    {"xlsx.cell.isoDate", "sheet \"{sheet}\": {cell}: ISO date cell kept as text"},
    {"xlsx.cell.invalidNumber", "sheet \"{sheet}\": {cell}: invalid number \"{value}\" dropped"},
    {"xlsx.link.badRange", "sheet \"{sheet}\": hyperlink on \"{range}\" dropped"},
    {"xlsx.link.noTarget", "sheet \"{sheet}\": hyperlink on {range} without target dropped"},
    {"xlsx.link.dropped", "sheet \"{sheet}\": hyperlinks dropped: {error}"},
    {"xlsx.filter.noRange", "sheet \"{sheet}\": auto filter without a valid range dropped"},
    {"xlsx.filter.unsupportedSort", "sheet \"{sheet}\": unsupported sort condition dropped"},
    {"xlsx.filter.unsupportedColumn", "sheet \"{sheet}\": unsupported filter of column {column} dropped (time groups or other dynamic filters)"},
    {"xlsx.filter.outsideRange", "sheet \"{sheet}\": filter columns outside the AutoFilter range dropped"},
    {"xlsx.tableFilter.noRange", "{part}: auto filter without a valid range dropped"},
    {"xlsx.tableFilter.unsupportedSort", "{part}: unsupported sort condition dropped"},
    {"xlsx.tableFilter.unsupportedColumn", "{part}: unsupported filter of column {column} dropped (time groups or other dynamic filters)"},
    {"xlsx.cf.noRange", "sheet \"{sheet}\": conditional formatting without a valid sqref dropped"},
    {"xlsx.cf.ruleDropped", "sheet \"{sheet}\": conditional formatting rule dropped ({error})"},
    {"xlsx.cf.x14Dropped", "sheet \"{sheet}\": {count} Excel 2010 conditional formatting extension(s) (x14) dropped"},
    {"xlsx.validation.dropped", "sheet \"{sheet}\": data validation dropped ({error})"},
    {"xlsx.sparkline.incomplete", "sheet \"{sheet}\": a sparkline without data or location dropped"},
    {"xlsx.sparkline.dropped", "sheet \"{sheet}\": sparklines dropped ({error})"},
    {"xlsx.table.noRange", "{part}: table without a range dropped"},
    {"xlsx.table.formulaDropped", "{part}: table formula \"{formula}\" dropped"},
    {"xlsx.table.missing", "sheet \"{sheet}\": table {part} is missing"},
    {"xlsx.table.columnsFixed", "sheet \"{sheet}\": table \"{name}\" has {columns} columns for a {width}-column range; columns fixed"},
    {"xlsx.table.dropped", "sheet \"{sheet}\": table \"{name}\" dropped ({error})"},
    {"xlsx.drawing.relMissing", "sheet \"{sheet}\": drawing {rid} is missing"},
    {"xlsx.drawing.missing", "sheet \"{sheet}\": drawing {part} is missing"},
    {"xlsx.drawing.graphicFrames", "sheet \"{sheet}\": graphic frames (SmartArt, tables, …) dropped"},
    {"xlsx.drawing.unsupportedImages", "sheet \"{sheet}\": pictures of unsupported image types dropped"},
    {"xlsx.drawing.objects", "sheet \"{sheet}\": drawing objects dropped"},
    {"xlsx.drawing.shapes", "sheet \"{sheet}\": shapes dropped"},
    {"xlsx.drawing.groups", "sheet \"{sheet}\": shape groups dropped"},
    {"xlsx.chart.missing", "sheet \"{sheet}\": chart {rid} of {part} is missing"},
    {"xlsx.chart.dropped", "sheet \"{sheet}\": charts dropped: {error}"},
    {"xlsx.chart.unsupportedKind", "sheet \"{sheet}\": {part}: {kind} chart is not supported; kept unchanged (read-only)"},
    {"xlsx.chart.userShapes", "sheet \"{sheet}\": {part}: chart user shapes / external data dropped"},
    {"xlsx.chart.noPlotArea", "sheet \"{sheet}\": {part}: chart without a plot area or chart group"},
    {"xlsx.chart.elementsDropped", "sheet \"{sheet}\": {part}: chart elements dropped: {names}"},
    {"xlsx.chart.other", "sheet \"{sheet}\": {part}: {text}"},
    {"xlsx.pivotChart.unbound", "sheet \"{sheet}\": the PivotChart of \"{source}\" has no pivot table; kept as a chart"},
    {"xlsx.picture.noImage", "sheet \"{sheet}\": a picture of {part} has no image; dropped"},
    {"xlsx.picture.dropped", "sheet \"{sheet}\": pictures dropped: {error}"},
    {"xlsx.comment.orphanReply", "sheet \"{sheet}\": reply {id} without its comment dropped"},
    {"xlsx.comment.secondThread", "sheet \"{sheet}\": second comment thread on {cell} dropped"},
    {"xlsx.comment.dropped", "sheet \"{sheet}\": comments dropped: {error}"},
    {"xlsx.note.noVml", "sheet \"{sheet}\": notes without a VML drawing: default boxes"},
    {"xlsx.note.orphanVml", "sheet \"{sheet}\": legacy drawing without notes dropped"},
    {"xlsx.note.dropped", "sheet \"{sheet}\": notes dropped: {error}"},
    {"xlsx.pivotCache.missing", "pivot cache {id}: part missing; dropped"},
    {"xlsx.pivotCache.unsupported", "pivot cache {id}: kept read-only ({reason})"},
    {"xlsx.pivotCache.refreshFailed", "pivot cache {id}: refresh on load failed: {error}"},
    {"xlsx.pivot.partMissing", "sheet \"{sheet}\": pivot table part missing"},
    {"xlsx.pivot.noCache", "sheet \"{sheet}\": pivot table without its cache dropped"},
    {"xlsx.pivot.unsupported", "sheet \"{sheet}\": pivot table \"{name}\": kept read-only ({reason})"},
    {"xlsx.pivot.dropped", "sheet \"{sheet}\": pivot tables dropped: {error}"},
    {"xlsx.slicerCache.relMissing", "slicer cache {rid} is missing"},
    {"xlsx.slicerCache.unreadable", "{part}: unreadable slicer cache dropped"},
    {"xlsx.slicerCache.noName", "{part}: slicer cache without a name dropped"},
    {"xlsx.slicerCache.noTable", "{part}: table slicer cache without a table dropped"},
    {"xlsx.slicerCache.noPivot", "{part}: slicer cache without a pivot cache dropped"},
    {"xlsx.slicerCache.fieldMissing", "{part}: slicer field \"{field}\" not found; dropped"},
    {"xlsx.slicerCache.unsupported", "{part}: unsupported slicer cache (OLAP?) dropped"},
    {"xlsx.slicerCache.dropped", "{dropped} of {total} slicer caches dropped ({error})"},
    {"xlsx.slicer.partMissing", "sheet \"{sheet}\": slicer part {part} is missing"},
    {"xlsx.slicer.noPosition", "sheet \"{sheet}\": slicer \"{name}\" has no position; dropped"},
    {"xlsx.slicer.dropped", "slicers dropped: {error}"},
    {"xlsx.sheet.nameInvalid", "sheet \"{sheet}\": the name is not valid in XLSX files; it is saved as \"{saved}\""},
    {"xlsx.slicer.refused", "sheet \"{sheet}\": slicer \"{name}\" dropped ({error})"},
    {"xlsx.package.partUnreadable", "part {part} cannot be read; dropped ({reason})"},
    {"xlsx.pivotCache.noRecords", "pivot cache {id}: records part missing; its tables show no data until refreshed"},
    {"xlsx.drawing.pictureLinks", "sheet \"{sheet}\": links of pictures dropped"},
    {"xlsx.sheet.noWorksheet", "sheet \"{sheet}\": {part} holds no worksheet; read as an empty sheet"},
    {"xlsx.sheet.headerFooterPictures", "sheet \"{sheet}\": header and footer pictures kept unchanged (read-only)"},
    {"xlsx.sheet.elementDropped", "sheet \"{sheet}\": {element} dropped: a part it names is missing"},
    {"xlsx.xml.entitiesIgnored", "{part}: the entities its document type declares are not expanded; their references are dropped"},
    {"xlsx.sheet.cellPictures", "sheet \"{sheet}\": pictures in cells shown over their cells; kept while each cell keeps its value"},
    {"xlsx.sheet.cellPicturesDropped", "sheet \"{sheet}\": pictures in cells dropped: {error}"},
    {"xlsx.sheet.macroSheet", "macro sheet \"{sheet}\" kept unchanged (read-only, not shown)"},
    {kMoreCode, "\xE2\x80\xA6" "and {count} more"},
};

}  // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const CatalogueEntry> catalogue() { return kCatalogue; }

// Finds the pattern for the key, then copies it from left to right, replacing names in braces with
// argument values. For "pivot cache {id}: part missing; dropped" with id 7, the brace opens at 12
// and closes at 15, the name between them is "id", "7" is appended, and copying resumes at 16.
std::string Note::text() const {
  // A key that is not in the catalogue serves as its own pattern, so the message is then the bare
  // code rather than an empty text.
  std::string_view pattern = key;
  for (const CatalogueEntry& e : kCatalogue) {
    if (e.code == key) {
      pattern = e.text;
      break;
    }
  }
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const std::size_t open = pattern.find('{', i);
    if (open == std::string_view::npos) {
      out.append(pattern.substr(i));
      break;
    }
    out.append(pattern.substr(i, open - i));
    const std::size_t close = pattern.find('}', open + 1);
    // An opening brace without a closing one is ordinary text: the rest of the pattern is copied
    // as it stands and the loop ends.
    if (close == std::string_view::npos) {
      out.append(pattern.substr(open));
      break;
    }
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    bool found = false;
    for (const auto& [k, v] : args) {
      if (k == name) {
        // The value goes straight to the output and is not scanned again, so braces inside a
        // value, such as an array constant in a formula, are not taken for names.
        out += v;
        found = true;
        break;
      }
    }
    // A name without an argument stays in the message with its braces, which makes the gap visible
    // instead of silently dropping it.
    if (!found) out.append(pattern.substr(open, close - open + 1));
    i = close + 1;
  }
  return out;
}

// Keeps two records of a note: its plain text in texts_, repeats included, and a structured
// warning in warnings_, where equal texts share one entry with a count. New texts of one code get
// their own entry up to kMaxPerCode; beyond that they are only counted in a summary for the code.
void Warnings::push(Note note) {
  // The text is rendered first because the arguments are moved out of the note further down.
  std::string text = note.text();
  // The plain list has its own limit, apart from the cap per code. Once it is full, further texts
  // are left out here, while the structured warnings below go on counting.
  if (texts_.size() < kMaxTexts) texts_.push_back(text);
  // Repeats are recognised by the whole rendered text, not by the code, so the same problem in two
  // cells gives two warnings. This check comes before the cap, so a repeat of a listed warning
  // raises its count and uses up no room. index_ holds positions rather than pointers, which stay
  // right as warnings_ grows; entries must therefore not be removed or reordered.
  if (const auto it = index_.find(text); it != index_.end()) {
    ++warnings_[it->second].count;
    return;
  }
  // A code seen for the first time starts at 0 here. The reference lets the increment below change
  // the stored number directly.
  std::size_t& distinct = per_code_[std::string(note.key)];
  if (distinct >= kMaxPerCode) {
    // Past the cap: one summary per code, placed where the cap was reached.
    auto [it, fresh] = more_.try_emplace(std::string(note.key), warnings_.size());
    if (fresh) {
      // The summary starts with count 0 and no text, because the shared lines below raise and
      // render it for the first note as well as for later ones. It is appended directly, not
      // through push(), so it does not enter texts_ or count against a cap.
      warnings_.push_back(ReaderWarning{std::string(kMoreCode), {{"code", std::string(note.key)}}, {}, 0});
    }
    ReaderWarning& more = warnings_[it->second];
    // The first note past the cap makes the summary say "and 1 more", the second "and 2 more".
    // Texts past the cap are not put into index_, so a repeat among them is counted again: the
    // number is one of notes, not of different texts.
    ++more.count;
    // The parameter and the text are both renewed from the same count, so a caller who builds its
    // own message from params gets the same number.
    more.params["count"] = std::to_string(more.count);
    more.text = Note(kMoreCode).with("count", more.count).text();
    return;
  }
  ++distinct;
  ReaderWarning w{std::string(note.key), {}, text, 1};
  // The arguments are kept by name beside the finished text, so a caller can word the message
  // itself from the code and params. The values are moved, so note.args is spent after this loop.
  for (auto& [k, v] : note.args) w.params.insert_or_assign(std::string(k), std::move(v));
  // The size is read before the push_back, which makes it the position of the new warning. The
  // text is moved only now, after w has taken its own copy.
  index_.emplace(std::move(text), warnings_.size());
  warnings_.push_back(std::move(w));
}

// Pushes one at a time and in order, so repeats and caps work across notes from different batches,
// and the entries that reach the list are the earliest ones.
void Warnings::extend(std::vector<Note> notes) {
  for (Note& n : notes) push(std::move(n));
}

// Callable only on an rvalue, because it moves both lists out. The collector is spent afterwards:
// index_ and more_ still hold positions into the list that has gone.
Finished Warnings::finish() && { return Finished{std::move(texts_), std::move(warnings_)}; }

// Sorts a ready-made English chart message into a catalogue code by its wording. The literals here
// must match the messages' source character by character; a message reworded there still gets
// through, but as xlsx.chart.other. The sheet is not set here, though the chart patterns ask for
// it, so the caller has to add it or "{sheet}" stays in the text.
Note chart_note(std::string_view message, std::string_view part) {
  constexpr std::string_view kUnsupported = " chart is not supported; kept unchanged (read-only)";
  constexpr std::string_view kDropped = "chart elements dropped: ";
  // The general code is the starting value. The branches that recognise a message replace the
  // whole note, and the last one merely adds the text.
  Note n("xlsx.chart.other");
  if (message.ends_with(kUnsupported)) {
    n = Note("xlsx.chart.unsupportedKind");
    // What stands before the suffix is the kind: "Surface chart is not supported; kept unchanged
    // (read-only)" gives "Surface". The suffix begins with a blank, so the kind has none at its
    // end.
    n.with("kind", message.substr(0, message.size() - kUnsupported.size()));
  } else if (message.starts_with(kDropped)) {
    n = Note("xlsx.chart.elementsDropped");
    // The rest of the message after the prefix is taken over as one string, so a list of several
    // names is not split up.
    n.with("names", message.substr(kDropped.size()));
  } else if (message == "chart without a plot area or chart group") {
    n = Note("xlsx.chart.noPlotArea");
  } else if (message == "chart user shapes / external data dropped") {
    n = Note("xlsx.chart.userShapes");
  } else {
    n.with("text", message);
  }
  // Set after the branches, because a branch that replaces n would otherwise lose the part.
  n.with("part", part);
  return n;
}

}  // namespace fmt_xlsx::warn
