// Fuzz target of the drawing reader: the input is a drawing part beside an
// image part (rId1), a chart part (rId2) and a missing target (rId3). Every
// load that succeeds leaves charts and pictures the model accepts; they are
// written as a drawing again and that drawing loads.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_xlsx/drawing.h"

namespace {

constexpr std::string_view kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kChart =
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
    "<c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val><c:numRef>"
    "<c:f>Sheet1!$A$1:$A$3</c:f></c:numRef></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"
    "<c:catAx><c:axId val=\"1\"/><c:crossAx val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/><c:crossAx val=\"1\"/>"
    "</c:valAx></c:plotArea></c:chart></c:chartSpace>";

fmt_ooxml::PartName name(std::string_view s) { return *fmt_ooxml::PartName::make(s); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fmt_ooxml::Package pkg;
  const auto drawing = name("/xl/drawings/drawing1.xml");
  pkg.insert_part(drawing, "application/vnd.openxmlformats-officedocument.drawing+xml", std::string(bytes));
  pkg.insert_part(name("/xl/media/image1.png"), "image/png", "\x89PNG");
  pkg.insert_part(name("/xl/charts/chart1.xml"), "application/vnd.openxmlformats-officedocument.drawingml.chart+xml",
                  std::string(kChart));
  fmt_ooxml::Relationships rels;
  rels.add({"rId1", std::string(kRels) + "image", "../media/image1.png", false});
  rels.add({"rId2", std::string(kRels) + "chart", "../charts/chart1.xml", false});
  rels.add({"rId3", std::string(kRels) + "image", "../media/none.png", false});
  pkg.set_relationships(drawing, std::move(rels));

  model_sheet::Workbook wb;
  const auto sheet = wb.sheets().front().first;
  std::set<fmt_ooxml::PartName> consumed;
  std::vector<fmt_xlsx::drawing::SlicerFrame> frames;
  std::vector<fmt_xlsx::drawing::PivotSource> sources;
  fmt_xlsx::drawing::LoadState state;
  auto notes = fmt_xlsx::drawing::load(pkg, wb, sheet, drawing, consumed, frames, sources, state);
  if (!notes) return 0;
  fmt_ooxml::Package out;
  fmt_xlsx::drawing::DrawingParts parts;
  auto target = parts.write(out, wb, sheet);
  if (!target) __builtin_trap();
  model_sheet::Workbook again;
  fmt_xlsx::drawing::LoadState state2;
  auto reread = fmt_xlsx::drawing::load(out, again, again.sheets().front().first, drawing, consumed, frames, sources,
                                        state2);
  if (!reread) __builtin_trap();
  if (again.pictures(again.sheets().front().first).size() != wb.pictures(sheet).size()) __builtin_trap();
  if (again.charts(again.sheets().front().first).size() != wb.charts(sheet).size()) __builtin_trap();
  return 0;
}
