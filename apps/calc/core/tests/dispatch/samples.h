// One well-formed request of every kind, for a fresh document: the tests of
// the kinds not built yet, and the seeds of the fuzz target.
#pragma once

#include <map>
#include <string_view>

namespace calc_core::dispatch::testing {

// Gives a shared, read-only table that pairs a request's kind with the JSON text of such a
// request. Each key repeats the "type" member of its own text, so a test can look a request up by
// kind and send the value unchanged. The two spellings are kept equal by hand: a new entry needs
// the same word in both places, or a lookup would send a request of another kind. The "apply"
// entry stands for commands in general with a single setInput.
inline const std::map<std::string_view, std::string_view>& samples() {
  // The map is built on the first call and kept for the rest of the run; as the function is
  // inline, the test units of one program share it. Keys and values are views of string literals,
  // which live as long as the program, so nothing is copied and a view taken from an entry stays
  // valid. An entry built from a temporary std::string would leave a dangling view here. A second
  // entry under an existing key would be dropped silently, since a map keeps the first of equal
  // keys in its initializer list.
  static const std::map<std::string_view, std::string_view> m = {
      {"apply", R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":0,"col":0,"input":"1"}})"},
      {"undo", R"({"type":"undo"})"},
      {"redo", R"({"type":"redo"})"},
      {"snapshot", R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})"},
      {"info", R"({"type":"info"})"},
      {"newDocument", R"({"type":"newDocument"})"},
      {"loadSnapshotJson", R"({"type":"loadSnapshotJson","json":"{}"})"},
      {"saveSnapshotJson", R"({"type":"saveSnapshotJson"})"},
      {"openXlsx", R"({"type":"openXlsx","bytesBase64":"","name":"a.xlsx"})"},
      {"saveXlsx", R"({"type":"saveXlsx"})"},
      {"markSaved", R"({"type":"markSaved"})"},
      {"recoverySnapshot", R"({"type":"recoverySnapshot"})"},
      {"restoreRecovery", R"({"type":"restoreRecovery","json":"{}"})"},
      {"documentState", R"({"type":"documentState"})"},
      {"findCells", R"({"type":"findCells","query":"a","matchCase":false,"wholeCell":false})"},
      {"formatPreview", R"({"type":"formatPreview","value":1,"code":"0"})"},
      {"usedRange", R"({"type":"usedRange","sheet":0})"},
      {"filterValues", R"({"type":"filterValues","sheet":0,"col":0})"},
      {"validateInput", R"({"type":"validateInput","sheet":0,"row":0,"col":0,"input":"1"})"},
      {"listValues", R"({"type":"listValues","sheet":0,"row":0,"col":0})"},
      {"invalidCells", R"({"type":"invalidCells","sheet":0})"},
      {"lineColors", R"({"type":"lineColors","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1,"line":0})"},
      {"sheetRules", R"({"type":"sheetRules","sheet":0})"},
      {"sheetCharts", R"({"type":"sheetCharts","sheet":0})"},
      {"sheetSparklines", R"({"type":"sheetSparklines","sheet":0})"},
      {"chartData", R"({"type":"chartData","sheet":0,"id":3})"},
      {"previewChartData", R"({"type":"previewChartData","sheet":0,"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"}}})"},
      {"recommendedChart", R"({"type":"recommendedChart","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})"},
      {"names", R"({"type":"names","sheet":0})"},
      {"nameAt", R"({"type":"nameAt","sheet":0,"rect":{"r0":0,"c0":0,"r1":0,"c1":0}})"},
      {"precedents", R"({"type":"precedents","sheet":0,"row":0,"col":0})"},
      {"dependents", R"({"type":"dependents","sheet":0,"row":0,"col":0})"},
      {"errorChecks", R"({"type":"errorChecks","sheet":0})"},
      {"evaluateFormula", R"({"type":"evaluateFormula","sheet":0,"row":0,"col":0})"},
      {"watchCells", R"({"type":"watchCells","cells":[]})"},
      {"cellAnnotations", R"({"type":"cellAnnotations","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})"},
      {"allComments", R"({"type":"allComments"})"},
      {"pivotInfo", R"({"type":"pivotInfo","id":4})"},
      {"pivotAt", R"({"type":"pivotAt","sheet":0,"row":0,"col":0})"},
      {"pivotItems", R"({"type":"pivotItems","id":4,"field":0})"},
      {"recommendPivots", R"({"type":"recommendPivots","source":{"kind":"name","name":"T"}})"},
      {"tableFilterValues", R"({"type":"tableFilterValues","id":5,"col":0})"},
      {"goalSeek",
       R"({"type":"goalSeek","sheet":0,"setRow":0,"setCol":0,"toValue":1,"changingRow":1,"changingCol":0})"},
      {"decodeText", R"({"type":"decodeText","bytesBase64":""})"},
      {"splitPreview", R"({"type":"splitPreview","text":"a,b","options":{"split":{"kind":"delimited","comma":true}},"max":5})"},
      {"openText", R"({"type":"openText","text":"a,b","name":"a.csv","options":{"split":{"kind":"delimited","comma":true}}})"},
      {"saveCsv", R"({"type":"saveCsv","sheet":0,"options":{"separator":","}})"},
      {"sheetPictures", R"({"type":"sheetPictures","sheet":0})"},
      {"pictureMedia", R"({"type":"pictureMedia","sheet":0,"id":1})"},
      {"goToSpecial",
       R"({"type":"goToSpecial","sheet":0,"range":{"r0":0,"c0":0,"r1":0,"c1":0},"row":0,"col":0,"kind":"blanks"})"},
      {"fillPreview",
       R"({"type":"fillPreview","sheet":0,"src":{"r0":0,"c0":0,"r1":0,"c1":0},"dst":{"r0":0,"c0":0,"r1":1,"c1":0},"mode":"auto"})"},
      {"widestTexts", R"({"type":"widestTexts","sheet":0,"cols":[0,1]})"},
  };
  // Returned by reference, so a range-for over samples() walks the one static map without copying
  // it. The walk goes in byte order of the keys, not in the order written above: "allComments"
  // comes first and "widestTexts" last, and "redo" comes before "undo". A test that sends all of
  // them to one host therefore cannot count on the written order.
  return m;
}

}  // namespace calc_core::dispatch::testing
