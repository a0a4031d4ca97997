// Writing a sheet's legacy comments, its VML drawing and its threaded
// comments, and the workbook's persons part.
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "engine_formula/ast/expr.h"
#include "fmt_xlsx/color.h"
#include "fmt_xlsx/comments.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::comments {
namespace {

namespace ann = model_sheet::annotations;
using fmt_ooxml::xml::Attr;
using fmt_ooxml::xml::XmlOut;

constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kThreadedNs = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";
constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kThreadedRel = "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment";
constexpr std::string_view kPersonRel = "http://schemas.microsoft.com/office/2017/10/relationships/person";
constexpr std::string_view kShapesPerBlock = "1024";
// Number of shape ids in one block. CommentParts::write() uses it both to count the blocks a
// drawing needs and to work out the ids, and the two must agree.
constexpr std::uint32_t kBlock = 1024;
// load() knows a placeholder by its "[Threaded comment]" opening or its "tc=" author, not by this
// text.
constexpr std::string_view kNotice =
    "Your version of Excel allows you to read this threaded comment; however, any edits to it will get removed if "
    "the file is opened in a newer version of Excel. Learn more: https://go.microsoft.com/fwlink/?linkid=870924";

// Rows count from 0 in the model and from 1 in a reference, so row 4 is written as 5. Widening
// first keeps the largest 32-bit row from wrapping to 0.
std::string cell_ref(std::uint32_t row, std::uint32_t col) {
  return engine_formula::ast::col_to_letters(col) + std::to_string(std::uint64_t{row} + 1);
}

// The test for preserved space looks at the text as given, while the escaped form is what gets
// written.
void write_t(XmlOut& out, std::string_view text) {
  const std::string escaped = xml::encode_x_escapes(text);
  if (xml::needs_preserve(text))
    out.text_el("t", {{"xml:space", "preserve"}}, escaped);
  else
    out.text_el("t", {}, escaped);
}

void write_rpr(XmlOut& out, const core_model::RunProperties& p) {
  out.start("rPr");
  // Bold and italic have three states: unset writes nothing, true writes the bare element and
  // false writes val="0", which toggle_of reads back as false. Strike and underline are written
  // just when they are on.
  if (p.bold) *p.bold ? out.empty("b") : out.empty("b", {{"val", "0"}});
  if (p.italic) *p.italic ? out.empty("i") : out.empty("i", {{"val", "0"}});
  if (p.strike == true) out.empty("strike");
  if (p.underline && *p.underline != core_model::Underline::None) {
    if (*p.underline == core_model::Underline::Double)
      out.empty("u", {{"val", "double"}});
    else
      out.empty("u");
  }
  if (p.vertical_align == core_model::VerticalAlign::Superscript) out.empty("vertAlign", {{"val", "superscript"}});
  if (p.vertical_align == core_model::VerticalAlign::Subscript) out.empty("vertAlign", {{"val", "subscript"}});
  if (p.size) {
    // The reverse of the reader's step: 950 hundredths are written as 9.5.
    const std::string sz = xml::fmt_num(p.size->hundredths / 100.0);
    out.empty("sz", {{"val", sz}});
  }
  if (p.color) styles::color_el(out, "color", *p.color);
  // A face that is not a plain named one has no rFont form here and is left out.
  if (p.font)
    if (const auto* named = p.font->as_named()) out.empty("rFont", {{"val", named->family}});
  out.end("rPr");
}

// The placeholder older readers show for a thread.
std::string placeholder(const model_sheet::Thread& t) {
  // The opening words are what load() tests for when it drops placeholders. Changing them here
  // alone would leave the "tc=" author as the sole sign.
  std::string out = fmt::format("{}\n\n{}\n\nComment:\n    {}", "[Threaded comment]", kNotice, t.text);
  for (const ann::Reply& r : t.replies) out += fmt::format("\nReply:\n    {}", r.text);
  return out;
}

// One legacy comment: a note, or the placeholder of a thread.
struct Legacy {
  // One of the two pointers below is set and the other is null; write() chooses the output by
  // testing note. Both point into the workbook, which must stay unchanged while the items are in
  // use.
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  const ann::Note* note = nullptr;
  const model_sheet::Thread* thread = nullptr;
};

// The person standing for an author: the first with the author's id, else
// the first with its name.
std::string person_id(const std::vector<model_sheet::Person>& persons, const ann::Person& author) {
  // An empty id must not be searched for, as it would match the first person who has none. An id
  // that is not found falls through to the name, and an author found neither way supplies its own
  // guid.
  if (!author.id.empty())
    for (const model_sheet::Person& p : persons)
      if (p.id == author.id) return p.guid();
  for (const model_sheet::Person& p : persons)
    if (p.name == author.name) return p.guid();
  return author.guid();
}

void write_threaded(XmlOut& out, const std::vector<model_sheet::Thread>& threads,
                    const std::vector<model_sheet::Person>& persons) {
  out.start("ThreadedComments", {{"xmlns", kThreadedNs}, {"xmlns:x", kMainNs}});
  // One lambda writes threads and replies. A reply is given its thread as t, which supplies the
  // cell and the parentId, while its id, date, author and text are its own.
  auto one = [&](const model_sheet::Thread& t, const std::string& id, const std::string& date, const ann::Person& author,
                 const std::string& text, const std::vector<ann::Mention>& mentions, bool reply) {
    const std::string ref = cell_ref(t.row, t.col);
    const std::string person = person_id(persons, author);
    std::vector<Attr> attrs{{"ref", ref}};
    if (!date.empty()) attrs.push_back({"dT", date});
    attrs.push_back({"personId", person});
    attrs.push_back({"id", id});
    if (reply) attrs.push_back({"parentId", t.id});
    // Resolution belongs to the whole thread, so replies do not carry it. A missing attribute
    // reads back as not resolved.
    if (!reply && t.resolved) attrs.push_back({"done", "1"});
    out.start("threadedComment", attrs);
    out.text_el("text", {}, xml::encode_x_escapes(text));
    if (!mentions.empty()) {
      out.start("mentions");
      for (const ann::Mention& m : mentions) {
        const std::string start = std::to_string(m.start), length = std::to_string(m.length);
        out.empty("mention",
                  {{"mentionpersonId", m.person_id}, {"mentionId", m.id}, {"startIndex", start}, {"length", length}});
      }
      out.end("mentions");
    }
    out.end("threadedComment");
  };
  for (const model_sheet::Thread& t : threads) {
    // Each thread goes out ahead of its replies; read_threads drops a reply whose thread it has
    // not met yet.
    one(t, t.id, t.date, t.author, t.text, t.mentions, false);
    for (const ann::Reply& r : t.replies) one(t, r.id, r.date, r.author, r.text, r.mentions, true);
  }
  out.end("ThreadedComments");
}

std::expected<void, Error> add_part(fmt_ooxml::Package& pkg, const std::string& name, std::string_view type,
                                    std::string bytes) {
  // A name that does not make a valid part name is returned as an error before the package is
  // touched.
  auto pn = fmt_ooxml::PartName::make(name);
  if (!pn) return std::unexpected(Error(Error::Package{std::move(pn.error())}));
  pkg.insert_part(*pn, std::string(type), std::move(bytes));
  return {};
}

}  // namespace

void write_runs(XmlOut& out, const std::vector<ann::NoteRun>& runs) {
  out.start("text");
  // Three forms: no runs give one empty "t", a single run without font properties gives a bare
  // "t", and the rest become "r" elements. runs_of reads all three, with the first coming back as
  // one empty run.
  if (runs.empty()) {
    write_t(out, "");
  } else if (runs.size() == 1 && runs[0].font.is_empty()) {
    write_t(out, runs[0].text);
  } else {
    for (const ann::NoteRun& run : runs) {
      out.start("r");
      if (!run.font.is_empty()) write_rpr(out, run.font);
      write_t(out, run.text);
      out.end("r");
    }
  }
  out.end("text");
}

std::vector<model_sheet::Person> persons_of(const model_sheet::Workbook& wb) {
  // The workbook's own persons keep their order at the front; thread and reply authors not yet
  // listed follow in sheet order.
  std::vector<model_sheet::Person> out = wb.persons;
  std::set<std::string> ids, names;
  for (const model_sheet::Person& p : out) {
    ids.insert(p.id);
    names.insert(p.name);
  }
  auto add = [&](const ann::Person& a) {
    // An author with an id is looked up by id alone, so two people with the same name but
    // different ids are both listed. Without an id the name decides.
    const bool listed = a.id.empty() ? names.contains(a.name) : ids.contains(a.id);
    if (listed) return;
    out.push_back(a);
    ids.insert(a.id);
    names.insert(a.name);
  };
  for (engine_formula::SheetId id : wb.engine.sheet_order()) {
    for (const model_sheet::Thread& t : wb.threads(id)) {
      add(t.author);
      for (const ann::Reply& r : t.replies) add(r.author);
    }
  }
  return out;
}

bool has_threads(const model_sheet::Workbook& wb) {
  return std::ranges::any_of(wb.engine.sheet_order(), [&](engine_formula::SheetId id) { return !wb.threads(id).empty(); });
}

std::expected<void, Error> write_persons(fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& book_rels,
                                         const std::vector<model_sheet::Person>& persons) {
  XmlOut out;
  out.start("personList", {{"xmlns", kThreadedNs}, {"xmlns:x", kMainNs}});
  for (const model_sheet::Person& p : persons) {
    // The same guid() that person_id() returns for a listed person, so the personId of a comment
    // matches an entry here.
    const std::string id = p.guid();
    out.empty("person", {{"displayName", p.name},
                         {"id", id},
                         {"userId", p.user_id.empty() ? p.name : p.user_id},
                         {"providerId", p.provider_id.empty() ? std::string_view("None") : std::string_view(p.provider_id)}});
  }
  out.end("personList");
  if (auto r = add_part(pkg, "/xl/persons/person.xml", "application/vnd.ms-excel.person+xml", std::move(out).finish()); !r)
    return std::unexpected(std::move(r.error()));
  // The target is relative to the workbook's folder, /xl, where the part was just added.
  book_rels.add_with_mode(kPersonRel, "persons/person.xml", fmt_ooxml::relationships::TargetMode::Internal);
  return {};
}

std::expected<std::string, Error> CommentParts::write(fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& sheet_rels,
                                                      const model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                                                      const std::vector<model_sheet::Person>& persons,
                                                      std::string_view kept_shapes) {
  // parts_ and next_block_ run on from sheet to sheet, so one CommentParts object must serve the
  // whole workbook; a second one would hand out the same file names and shape ids. The comments,
  // drawing and threads files of a sheet share n.
  const std::uint32_t n = ++parts_;
  std::vector<Legacy> items;
  for (const ann::Note& note : wb.notes(sheet)) items.push_back(Legacy{note.row, note.col, &note, nullptr});
  // A cell gets one legacy comment. Where it has both a note and a thread, the note is written and
  // the thread appears in the threaded part alone.
  for (const model_sheet::Thread& t : wb.threads(sheet))
    if (!wb.note_at(engine_formula::CellCoord{sheet, t.row, t.col})) items.push_back(Legacy{t.row, t.col, nullptr, &t});
  std::ranges::stable_sort(items, [](const Legacy& a, const Legacy& b) {
    return std::pair{a.row, a.col} < std::pair{b.row, b.col};
  });

  // The comment list first: the authors it uses go ahead of it.
  std::vector<std::string> authors;
  std::unordered_map<std::string, std::size_t> author_ids;
  XmlOut list;
  list.start("commentList");
  for (const Legacy& item : items) {
    // The "tc=" prefix marks the comment as a placeholder for load(), and the id after it names
    // the thread.
    const std::string author = item.note ? item.note->author : "tc=" + item.thread->id;
    // emplace leaves a known author's entry alone, so at->second is its position in authors. A new
    // author gets authors.size() as it stands before the push: the first is 0, the second 1.
    auto [at, fresh] = author_ids.emplace(author, authors.size());
    if (fresh) authors.push_back(author);
    const std::string ref = cell_ref(item.row, item.col), id = std::to_string(at->second);
    if (item.note) {
      list.start("comment", {{"ref", ref}, {"authorId", id}, {"shapeId", "0"}});
      write_runs(list, item.note->text);
    } else {
      list.start("comment", {{"ref", ref}, {"authorId", id}, {"shapeId", "0"}, {"xr:uid", item.thread->id}});
      write_runs(list, {ann::NoteRun{placeholder(*item.thread), {}}});
    }
    list.end("comment");
  }
  list.end("commentList");
  const std::string list_bytes = std::move(list).finish();

  XmlOut doc;
  // The xr prefix is declared for the uid on placeholders and marked ignorable, so a reader that
  // does not know that namespace may skip it.
  doc.start("comments", {{"xmlns", kMainNs},
                         {"xmlns:mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
                         {"mc:Ignorable", "xr"},
                         {"xmlns:xr", "http://schemas.microsoft.com/office/spreadsheetml/2014/revision"}});
  doc.start("authors");
  for (const std::string& a : authors) doc.text_el("author", {}, xml::encode_x_escapes(a));
  doc.end("authors");
  // The finished list is pasted in without whatever the writer put ahead of its root. The search
  // text has no ">", so it also matches an empty list written as a single closed tag.
  doc.raw(std::string_view(list_bytes).substr(list_bytes.find("<commentList")));
  doc.end("comments");

  // Shape ids N x 1024 + k collide once a drawing holds 1,024 shapes: each
  // drawing takes enough blocks of its own from one running count.
  const std::uint32_t blocks = static_cast<std::uint32_t>((items.size() + 1 + kBlock - 1) / kBlock);
  const std::uint32_t first_block = next_block_;
  next_block_ += blocks;
  std::string data;
  for (std::uint32_t b = 0; b < blocks; ++b) data += (b ? "," : "") + std::to_string(first_block + b);
  (void)kShapesPerBlock;

  const Grid grid(wb, sheet);
  XmlOut vml;
  vml.start("xml", {{"xmlns:v", "urn:schemas-microsoft-com:vml"},
                    {"xmlns:o", "urn:schemas-microsoft-com:office:office"},
                    {"xmlns:x", "urn:schemas-microsoft-com:office:excel"}});
  vml.start("o:shapelayout", {{"v:ext", "edit"}});
  vml.empty("o:idmap", {{"v:ext", "edit"}, {"data", data}});
  vml.end("o:shapelayout");
  vml.start("v:shapetype",
            {{"id", "_x0000_t202"}, {"coordsize", "21600,21600"}, {"o:spt", "202"}, {"path", "m,l,21600r21600,l21600,xe"}});
  vml.empty("v:stroke", {{"joinstyle", "miter"}});
  vml.empty("v:path", {{"gradientshapeok", "t"}, {"o:connecttype", "rect"}});
  vml.end("v:shapetype");
  // The drawing has no declaration: the head is taken without it, and the
  // shapes go straight into a buffer sized for them.
  const std::string head = std::move(vml).finish();
  std::string drawing;
  // A guess at the bytes per shape to avoid repeated growth; a longer drawing still works, as the
  // string grows when needed.
  drawing.reserve(head.size() + items.size() * 720 + 8);
  drawing.append(std::string_view(head).substr(head.find("<xml")));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Legacy& item = items[i];
    const std::uint32_t k = static_cast<std::uint32_t>(i + 1);
    // Thread placeholders and notes without bounds of their own get the default box, which load()
    // recognises and leaves unset again.
    const ann::NoteBounds box = item.note && item.note->bounds ? *item.note->bounds : kDefaultBox;
    const bool visible = item.note && item.note->visible;
    const Anchor a = anchor_of(grid, item.row, item.col, box);
    // The shape as ready-made bytes, as the element writer writes it: every
    // value is digits or fixed text that needs no escaping, and twenty
    // writer calls for each of many thousand notes add up.
    drawing += R"(<v:shape id="_x0000_s)";
    // The product is made in 64 bits so that it cannot wrap. With block 1, the first shape gets id
    // 1025.
    drawing += std::to_string(std::uint64_t{first_block} * kBlock + k);
    drawing += R"(" type="#_x0000_t202" style="position:absolute;margin-left:)";
    // The margins come from the anchor, not the box, so they include its rounding to whole pixels
    // and its stop at the sheet's left and top edges. The factor turns pixels into points.
    xml::append_num(drawing, (grid.col_start(a[0]) + a[1]) * 0.75);
    drawing += "pt;margin-top:";
    xml::append_num(drawing, (grid.row_start(a[2]) + a[3]) * 0.75);
    drawing += "pt;width:";
    xml::append_num(drawing, box.w);
    drawing += "pt;height:";
    xml::append_num(drawing, box.h);
    drawing += "pt;z-index:";
    drawing += std::to_string(k);
    drawing += visible ? ";visibility:visible" : ";visibility:hidden";
    drawing += R"(" fillcolor="#ffffe1" o:insetmode="auto"><v:fill color2="#ffffe1"/>)"
             R"(<v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/>)"
             R"(<v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>)"
             R"(<x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>)";
    // The order is left column and offset, top row and offset, right column and offset, bottom row
    // and offset, with offsets in pixels. scan_vml expects eight numbers and trims the space after
    // each comma.
    for (std::size_t j = 0; j < a.size(); ++j) {
      if (j) drawing += ", ";
      drawing += std::to_string(a[j]);
    }
    drawing += "</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>";
    // Row and column count from 0 here, unlike the reference in the comments part, and scan_vml
    // takes them as they are.
    drawing += std::to_string(item.row);
    drawing += "</x:Row><x:Column>";
    drawing += std::to_string(item.col);
    drawing += "</x:Column>";
    if (visible) drawing += "<x:Visible/>";
    drawing += "</x:ClientData></v:shape>";
  }
  // Added byte for byte, so it must already be well-formed markup. Of the namespace prefixes, the
  // root declares v, o and x.
  drawing += kept_shapes;
  drawing += "</xml>";
  std::string vml_bytes = std::move(drawing);

  const std::string comments_file = fmt::format("comments{}.xml", n);
  const std::string vml_file = fmt::format("drawings/vmlDrawing{}.vml", n);
  if (auto r = add_part(pkg, "/xl/" + comments_file, "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml",
                        std::move(doc).finish());
      !r)
    return std::unexpected(std::move(r.error()));
  if (auto r = add_part(pkg, "/xl/" + vml_file, "application/vnd.openxmlformats-officedocument.vmlDrawing", std::move(vml_bytes));
      !r)
    return std::unexpected(std::move(r.error()));
  using fmt_ooxml::relationships::TargetMode;
  // Targets climb out of the sheet's folder with "../" to reach /xl. The relationships are added
  // after both parts are in the package, so a failure above leaves none that points to an absent
  // part.
  std::string vml_id = sheet_rels.add_with_mode(std::string(kRel) + "vmlDrawing", "../" + vml_file, TargetMode::Internal).id;
  sheet_rels.add_with_mode(std::string(kRel) + "comments", "../" + comments_file, TargetMode::Internal);

  const std::vector<model_sheet::Thread> threads(wb.threads(sheet).begin(), wb.threads(sheet).end());
  if (!threads.empty()) {
    XmlOut out;
    write_threaded(out, threads, persons);
    const std::string file = fmt::format("threadedComments/threadedComment{}.xml", n);
    if (auto r = add_part(pkg, "/xl/" + file, "application/vnd.ms-excel.threadedcomments+xml", std::move(out).finish()); !r)
      return std::unexpected(std::move(r.error()));
    sheet_rels.add_with_mode(kThreadedRel, "../" + file, TargetMode::Internal);
  }
  // This id is what the sheet must name as its legacy drawing; load() takes the same id as
  // legacy_rid to find the drawing again.
  return vml_id;
}

}  // namespace fmt_xlsx::comments
