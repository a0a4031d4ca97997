// Pivot caches and pivot tables in files: the attribute and date
// conventions, one cache and one table read, the load's warnings and
// repairs, the written parts, and load -> save -> load round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "book_builder.h"
#include "corpus.h"
#include "fmt_ooxml/package.h"
#include "fmt_xlsx/pivot.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "pivot/pivot.h"

namespace {

namespace mp = model_sheet::pivot;
using mp::Item;
namespace px = fmt_xlsx::pivot;
using book_test::Book;

// Exercises pivot reading and writing at two levels: the px helpers on short XML strings, and
// whole packages that go through read_with_context and write_with_context. Fixture builds the
// package from string members, so a test swaps one piece of XML and leaves the rest valid. From
// there load_ok, save_ok and part_text carry a workbook from bytes to model, back to bytes and on
// to a single part, while keys_of and values_by_items reduce the result to warning codes and
// numbers that compare directly. A last test runs the same load and save over the corpus.
constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The three content types are what Fixture declares for its pivot parts. A package names the type
// of each part apart from the relationship that leads to it.
constexpr std::string_view kDefType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml";
constexpr std::string_view kRecType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml";
constexpr std::string_view kTableType = "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml";

// Dereferences the result at once, so it is only for text known to be well formed. Broken XML is
// tested through read_cache's records argument or through a whole file.
fmt_ooxml::xml::El parse(std::string_view text) { return *fmt_ooxml::xml::parse(text, "test"); }

// ---- conventions ---------------------------------------------------------------------

TEST(PivotConventions, UnsignedAttributes) {
  // Spaces around the number and a leading plus are accepted. A sign alone, a minus or a fraction
  // gives no value, and so does 4294967296, one past the largest 32-bit number, where a plain
  // conversion could wrap to 0.
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> want;
  } cases[] = {{" +12 ", 12}, {"-1", std::nullopt}, {"1.5", std::nullopt}, {"4294967296", std::nullopt},
               {"", std::nullopt}, {"+", std::nullopt}, {"4294967295", 4294967295u}};
  for (const Case& c : cases) {
    const auto el = parse(fmt::format("<a v=\"{}\"/>", c.text));
    EXPECT_EQ(px::attr_u32(el, "v"), c.want) << c.text;
  }
  // An unknown word gives no value rather than false, so a caller can still apply the attribute's
  // default.
  EXPECT_EQ(px::attr_flag(parse("<a v=\"yes\"/>"), "v"), std::nullopt);
  EXPECT_EQ(px::attr_flag(parse("<a v=\" true \"/>"), "v"), true);
  // Non-finite numbers have no written form that reads back.
  for (std::string_view t : {"inf", "nan", "-Infinity", "1e999"}) {
    // 1e999 has the form of a number but overflows a double to infinity, so it is refused along
    // with the spelled-out names. read_item refuses the same texts as a cell item.
    EXPECT_EQ(px::attr_num(parse(fmt::format("<a v=\"{}\"/>", t)), "v"), std::nullopt) << t;
    EXPECT_FALSE(px::read_item(parse(fmt::format("<n v=\"{}\"/>", t)))) << t;
  }
  // Two traps precede the wanted element: the first {X} entry has no `w`, so the search must go on
  // past a matching uri, and {x} differs in case, so its `w` with a="0" must not be taken.
  const auto ext = parse(
      "<f><extLst><ext uri=\"{X}\"><other/></ext><ext uri=\"{x}\"><w a=\"0\"/></ext>"
      "<ext uri=\"{X}\"><w a=\"1\"/></ext></extLst></f>");
  const auto* found = px::ext_child(ext, "{X}", "w");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->attr("a"), "1");
}

TEST(PivotConventions, DateTexts) {
  // Serials follow the 1900 date system, which counts a 29 February 1900 that the calendar lacks:
  // 28 February is 59 and 1 March is 61. Time is a fraction of a day, so 06:30 adds 6.5 / 24.
  // Seconds, a trailing Z and leading zeros are optional, but a date without a day is refused.
  struct Case {
    std::string_view text;
    std::optional<double> want;
  } cases[] = {
      {"2024-01-15", 45306},         {"2024-01-15T12:00:00", 45306.5}, {"1900-02-28T00:00:00Z", 59},
      {"1900-03-01", 61},            {"1900-01-01", 1},                {"2024-1-5", 45296},
      {"2024-01-15T06:30", 45306 + 6.5 / 24},
      {"2024-01", std::nullopt},     {"-2024-01-01", std::nullopt},
      // Years past 9999 and absurd months overflowed the day count before.
      {"10000-01-01", std::nullopt}, {"9223372036854775807-01-01", std::nullopt},
      {"2024-99999999999-01", std::nullopt}, {"9999-12-31", 2958465},
  };
  for (const Case& c : cases) {
    const auto got = px::serial_of_iso(c.text);
    // Whether there is a value is settled first, so that the comparison below dereferences two
    // optionals that are both filled.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-9) << c.text;
    }
  }
  // Serial 60 has no calendar day of its own and is written as 1 March, the same text that 61
  // gives. Reading that text back yields 61, which is why 61 and not 60 is among the round trips
  // below.
  struct Back {
    double serial;
    std::string_view want;
  } back[] = {
      {45292.5, "2024-01-01T12:00:00"},
      {45293.25, "2024-01-02T06:00:00"},
      {1, "1900-01-01T00:00:00"},
      {60, "1900-03-01T00:00:00"},
      {0, "1899-12-31T00:00:00"},
      // A fraction that rounds to midnight carries into the next day.
      {45292.9999999, "2024-01-02T00:00:00"},
      // Serials without a date readers accept are held at the ends.
      {-5, "1899-12-31T00:00:00"},
      {1e300, "9999-12-31T00:00:00"},
      {std::numeric_limits<double>::quiet_NaN(), "1899-12-31T00:00:00"},
  };
  for (const Back& b : back) EXPECT_EQ(px::iso_of_serial(b.serial), b.want) << b.serial;
  // Exact equality is fair here because halves and quarters of a day are whole seconds and have
  // exact binary forms.
  for (double s : {45292.5, 45306.25, 61.0, 2958465.0}) EXPECT_EQ(*px::serial_of_iso(px::iso_of_serial(s)), s);
}

// ---- one cache -----------------------------------------------------------------------

std::string definition(std::string_view fields, std::string_view extra = "") {
  // The source range is given with its corners swapped, C10:A1, and the reader has to put them in
  // order: rows 0 to 9 and columns 0 to 2, counted from zero.
  return fmt::format(
      "<pivotCacheDefinition xmlns=\"{}\" xmlns:r=\"{}\" r:id=\"rId1\" refreshOnLoad=\"1\">"
      "<cacheSource type=\"worksheet\"><worksheetSource ref=\"C10:A1\" sheet=\"Data\"/></cacheSource>"
      "<cacheFields count=\"3\">{}</cacheFields>{}</pivotCacheDefinition>",
      kMain, kRelNs, fields, extra);
}

// The second Region item is a number element whose text is no number. It is left out of the list,
// so West takes index 1 and a record's x v="1" means West. The When field has date items and no
// number format of its own, which tests the default format.
constexpr std::string_view kFields =
    "<cacheField name=\"Region\" numFmtId=\"0\"><sharedItems><s v=\"East\"/><n v=\"oops\"/><s v=\"West\"/>"
    "</sharedItems></cacheField>"
    "<cacheField name=\"Sales\" numFmtId=\"4\"><sharedItems containsNumber=\"1\"/></cacheField>"
    "<cacheField name=\"When\" numFmtId=\"0\"><sharedItems><d v=\"2024-01-15T00:00:00\"/></sharedItems></cacheField>";

TEST(PivotCacheRead, FieldsRecordsAndSource) {
  const std::string def = definition(kFields);
  // Each record bends a rule. The first is regular. The second has an index past the end of the
  // items, which becomes a blank, and a fourth value, which is dropped. The third and fourth are
  // too short and are filled up with blanks to the three fields. An x without v is index 0.
  const std::string records = fmt::format(
      "<pivotCacheRecords xmlns=\"{}\" count=\"4\">"
      "<r><x v=\"1\"/><n v=\"5\"/><x/></r>"
      "<r><x v=\"7\"/><n v=\"2\"/><x/><s v=\"extra\"/></r>"
      "<r><x/></r>"
      "<r/></pivotCacheRecords>",
      kMain);
  auto read = px::read_cache(parse(def), def, records, 7, {});
  ASSERT_TRUE(read) << read.error().text();
  // An empty reason means that the cache was understood and is not held as read-only text.
  EXPECT_FALSE(read->reason);
  const mp::PivotCache& c = read->cache;
  EXPECT_EQ(c.id, 7u);
  EXPECT_TRUE(c.refresh_on_load);
  EXPECT_EQ(c.source, mp::PivotSource::range("Data", 0, 0, 9, 2));
  ASSERT_EQ(c.fields.size(), 3u);
  EXPECT_EQ(c.fields[1].number_format, "#,##0.00");
  EXPECT_EQ(c.fields[2].kind, mp::FieldKind::Date);
  // The file gives number format 0 for this field, and the date format comes from its kind
  // instead. For Sales the built-in id 4 is turned into its format code.
  EXPECT_EQ(c.fields[2].number_format, "m/d/yyyy");
  const std::vector<mp::Record> want = {
      {Item::text("West"), Item::number(5), Item::number(45306)},
      {Item(), Item::number(2), Item::number(45306)},
      {Item::text("East"), Item(), Item()},
      {Item(), Item(), Item()},
  };
  EXPECT_EQ(*c.records, want);
}

TEST(PivotCacheRead, ReadOnlyReasonsKeepTexts) {
  // None of these sources can be refreshed from a sheet, so the cache is not modelled: its fields
  // stay empty, and both XML texts are held exactly as they came, ready to be saved again.
  struct Case {
    std::string_view source;
    std::string_view reason;
  } cases[] = {
      {"<cacheSource type=\"external\" connectionId=\"1\"/>", "external source"},
      {"<cacheSource type=\"worksheet\"/>", "no worksheet source"},
      {"", "no worksheet source"},
  };
  for (const Case& k : cases) {
    const std::string def = fmt::format("<pivotCacheDefinition xmlns=\"{}\">{}<cacheFields/></pivotCacheDefinition>",
                                        kMain, k.source);
    auto read = px::read_cache(parse(def), def, std::string_view("<pivotCacheRecords/>"), 3, {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->reason, k.reason);
    ASSERT_TRUE(read->cache.raw);
    EXPECT_EQ(read->cache.raw->xml, def);
    EXPECT_EQ(read->cache.raw->records, "<pivotCacheRecords/>");
    EXPECT_TRUE(read->cache.fields.empty());
  }
  // A records part that is not well formed ends the load whatever the cache.
  const std::string def = definition(kFields);
  // This is an error of the whole call and not a reason: text that does not parse could not be
  // written back as a valid part either.
  EXPECT_FALSE(px::read_cache(parse(def), def, std::string_view("<pivotCacheRecords><r></x>"), 1, {}));
}

// A few compressed bytes of empty records over many fields once padded to
// billions of items: past the cap the cache is kept read-only instead.
TEST(PivotCacheRead, RecordsTimesFieldsCapped) {
  std::string fields;
  // The two record counts sit on either side of the cap. 4097 fields by 4095 records are 16777215
  // items, which still load, and 4097 by 4097 are 16785409, which do not. An empty record counts
  // in full, because it would be padded to one item per field.
  constexpr int kFieldCount = 4097;
  for (int i = 0; i < kFieldCount; ++i) fields += fmt::format("<cacheField name=\"f{}\"/>", i);
  const std::string def = definition(fields);
  std::string under = "<pivotCacheRecords>", over = "<pivotCacheRecords>";
  for (int i = 0; i < 4095; ++i) under += "<r/>";
  for (int i = 0; i < 4097; ++i) over += "<r/>";
  under += "</pivotCacheRecords>";
  over += "</pivotCacheRecords>";
  auto small = px::read_cache(parse(def), def, under, 1, {});
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->reason);
  EXPECT_EQ(small->cache.records->size(), 4095u);
  auto big = px::read_cache(parse(def), def, over, 1, {});
  ASSERT_TRUE(big);
  EXPECT_EQ(big->reason, "too many records");
  // Past the cap no record is expanded; the records part is kept only as its text.
  EXPECT_TRUE(big->cache.records->empty());
  ASSERT_TRUE(big->cache.raw);
  EXPECT_EQ(big->cache.raw->records, over);
}


// ---- whole files ---------------------------------------------------------------------

// The parts of a small workbook: Data!A1:C5 (Region, Product, Sales) and a
// pivot table on the sheet Pivot over cache 5, Region on rows, Product on
// columns, the sum of Sales.
struct Fixture {
  // The cacheId must equal the one in table(), and rId3 must be the workbook relationship that
  // bytes() writes, or the table finds no cache.
  std::string book_extra = "<pivotCaches><pivotCache cacheId=\"5\" r:id=\"rId3\"/></pivotCaches>";
  // The targets are relative to the part that names them, the workbook here and the sheet in the
  // next member. bytes() puts the parts at fixed paths whatever the targets say, so a changed
  // target leaves a part in the package that nothing refers to.
  std::string cache_target = "pivotCache/pivotCacheDefinition1.xml";
  std::string table_target = "../pivotTables/pivotTable1.xml";
  // Pasted straight after an attribute, so a value has to begin with a space.
  std::string cache_attrs;
  std::string cache_source = "<cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:C5\" sheet=\"Data\"/></cacheSource>";
  // When set, it replaces the whole definition, and cache_attrs, cache_source and the r:id that
  // depends on `records` no longer have an effect. table_override does the same for the table.
  std::string definition_override;
  // Changes only the sheet's cell C2. The records part says 10 in any case, so another value here
  // shows whether a result came from the stored records or from the sheet.
  std::string sales = "10";
  // When false, the records part, its relationship and the r:id attribute in the generated
  // definition all go together, so nothing points at a part that is not there.
  bool records = true;
  // Four columns hold the labels, A, B and the total. Five rows hold two of headers, then East,
  // West and the total.
  std::string location = "<location ref=\"A3:D7\" firstHeaderRow=\"1\" firstDataRow=\"2\" firstDataCol=\"1\"/>";
  // Lands just before the closing tag of the table, after the data fields.
  std::string table_extra;
  std::string data_fields = "<dataFields count=\"1\"><dataField name=\"Sum of Sales\" fld=\"2\" baseField=\"0\" baseItem=\"0\"/></dataFields>";
  std::string table_override;
  // The pivot sheet stores no cells by default, so the values a test finds in the output were
  // computed from the cache and not read from cells.
  std::string pivot_cells = "<sheetData/>";

  std::string definition() const {
    if (!definition_override.empty()) return definition_override;
    return fmt::format(
        "<pivotCacheDefinition xmlns=\"{}\" xmlns:r=\"{}\"{} recordCount=\"4\"{}>{}"
        "<cacheFields count=\"3\">"
        "<cacheField name=\"Region\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"East\"/><s v=\"West\"/></sharedItems></cacheField>"
        "<cacheField name=\"Product\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"A\"/><s v=\"B\"/></sharedItems></cacheField>"
        "<cacheField name=\"Sales\" numFmtId=\"0\"><sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\"/></cacheField>"
        "</cacheFields></pivotCacheDefinition>",
        kMain, kRelNs, records ? " r:id=\"rId1\"" : "", cache_attrs, cache_source);
  }
  std::string table() const {
    if (!table_override.empty()) return table_override;
    return fmt::format(
        "<pivotTableDefinition xmlns=\"{}\" name=\"PT1\" cacheId=\"5\" dataCaption=\"Values\">{}"
        "<pivotFields count=\"3\">"
        "<pivotField axis=\"axisRow\" showAll=\"0\"><items count=\"3\"><item x=\"0\"/><item x=\"1\"/><item t=\"default\"/></items></pivotField>"
        "<pivotField axis=\"axisCol\" showAll=\"0\"><items count=\"3\"><item x=\"0\"/><item x=\"1\"/><item t=\"default\"/></items></pivotField>"
        "<pivotField dataField=\"1\" showAll=\"0\"/></pivotFields>"
        "<rowFields count=\"1\"><field x=\"0\"/></rowFields><colFields count=\"1\"><field x=\"1\"/></colFields>"
        "{}{}</pivotTableDefinition>",
        kMain, location, data_fields, table_extra);
  }
  // The relationship ids written here are the ones that the workbook, sheet and definition texts
  // refer to, so the two sides have to be changed together. The records hang on the definition's
  // own relationships, not on the workbook's.
  std::string bytes() const {
    Book b("<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Pivot\" sheetId=\"2\" r:id=\"rId2\"/></sheets>" +
           book_extra);
    const auto row = [](int r, std::string_view a, std::string_view p, std::string_view v) {
      return fmt::format(
          "<row r=\"{0}\"><c r=\"A{0}\" t=\"inlineStr\"><is><t>{1}</t></is></c><c r=\"B{0}\" t=\"inlineStr\"><is><t>{2}</t></is></c>"
          "<c r=\"C{0}\"><v>{3}</v></c></row>",
          r, a, p, v);
    };
    b.sheet("/xl/worksheets/sheet1.xml",
            "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Product</t></is></c>"
            "<c r=\"C1\" t=\"inlineStr\"><is><t>Sales</t></is></c></row>" +
                row(2, "East", "A", sales) + row(3, "East", "B", "20") + row(4, "West", "A", "5") + row(5, "West", "B", "7") +
                "</sheetData>");
    b.sheet("/xl/worksheets/sheet2.xml", pivot_cells);
    b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                {"rId2", "worksheet", "worksheets/sheet2.xml"},
                                {"rId3", "pivotCacheDefinition", cache_target}});
    b.part("/xl/pivotCache/pivotCacheDefinition1.xml", std::string(kDefType), definition());
    if (records) {
      // Region and Product are indexes into the shared items and Sales is written in place: the
      // last record, 1, 1 and 7, is West, B, 7. The four sales, 10, 20, 5 and 7, make the grand
      // total of 42 that several tests expect.
      b.part("/xl/pivotCache/pivotCacheRecords1.xml", std::string(kRecType),
             fmt::format("<pivotCacheRecords xmlns=\"{}\" count=\"4\">"
                         "<r><x/><x/><n v=\"10\"/></r><r><x/><x v=\"1\"/><n v=\"20\"/></r>"
                         "<r><x v=\"1\"/><x/><n v=\"5\"/></r><r><x v=\"1\"/><x v=\"1\"/><n v=\"7\"/></r></pivotCacheRecords>",
                         kMain));
      b.rels("/xl/pivotCache/pivotCacheDefinition1.xml", {{"rId1", "pivotCacheRecords", "pivotCacheRecords1.xml"}});
    }
    b.part("/xl/pivotTables/pivotTable1.xml", std::string(kTableType), table());
    b.rels("/xl/worksheets/sheet2.xml", {{"rId1", "pivotTable", table_target}});
    return b.bytes();
  }
};

// Keeps order and repeats, so comparing the result checks how many warnings came and in which
// sequence.
std::vector<std::string> keys_of(const fmt_xlsx::Loaded& l) {
  std::vector<std::string> out;
  for (const auto& w : l.warnings) out.push_back(std::string(w.code));
  return out;
}

engine_formula::SheetId sheet_named(const model_sheet::Workbook& wb, std::string_view name) {
  for (const auto& [id, n] : wb.sheets()) {
    if (n == name) return id;
  }
  // Reached when no sheet has the name; the checks made on the result are then made with id 0.
  return engine_formula::SheetId{0};
}

// The numbers of a pivot table's output, by their row and column keys.
std::map<std::string, double> values_by_items(const model_sheet::Workbook& wb, std::uint32_t id) {
  std::map<std::string, double> out;
  const auto found = wb.pivot(id);
  const mp::PivotOutput* o = wb.pivot_output(id);
  // No table, or a table without output, gives an empty map, on which the callers' at() throws and
  // so fails the test.
  if (!found || !o) return out;
  const mp::PivotCache* cache = wb.pivot_cache(found->second->cache_id);
  for (const mp::DataEntry& e : o->data_entries) {
    std::string key;
    // The key follows the order of the entry's own keys, as in "Region=East;Product=A;". The grand
    // total has no keys and stands under the empty string. One number is held per key, which suits
    // a table with a single value field.
    for (const auto& [f, i] : e.keys) key += cache->fields[f].name + "=" + cache->fields[f].item_label(i) + ";";
    if (const auto c = o->cell(e.row, e.col); c && c->value.is_number()) out[key] = *c->value.if_number();
  }
  return out;
}

TEST(PivotLoad, ReadsCachesAndTables) {
  auto loaded = fmt_xlsx::read::read_with_context(Fixture{}.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(keys_of(*loaded), std::vector<std::string>{});
  const auto& wb = loaded->workbook;
  ASSERT_EQ(wb.pivot_caches.size(), 1u);
  EXPECT_EQ(wb.pivot_caches[0].id, 5u);
  EXPECT_EQ(wb.pivot_caches[0].records->size(), 4u);
  const auto pivots = wb.pivots(sheet_named(wb, "Pivot"));
  ASSERT_EQ(pivots.size(), 1u);
  const mp::PivotTable& t = pivots[0];
  EXPECT_EQ(t.id, 1u);
  EXPECT_EQ(t.name, "PT1");
  ASSERT_EQ(t.rows.size(), 1u);
  ASSERT_EQ(t.cols.size(), 1u);
  ASSERT_EQ(t.values.size(), 1u);
  // The file does name this field "Sum of Sales". That is the caption the function and field give
  // by themselves, so the model holds it as no name of its own.
  EXPECT_EQ(t.values[0].name, "");
  EXPECT_EQ(t.location.r0, 2u);
  const auto values = values_by_items(wb, 1);
  EXPECT_EQ(values.at("Region=East;Product=A;"), 10);
  EXPECT_EQ(values.at("Region=West;Product=B;"), 7);
  EXPECT_EQ(values.at(""), 42);
}

// Each case spoils one piece of the fixture and lists the exact warning codes in order, with the
// number of tables left on the sheet. A table whose cache is gone is dropped, while one over a
// read-only cache stays and gets a warning of its own.
TEST(PivotLoad, FaultsWarnAndLoadGoesOn) {
  struct Case {
    std::string_view desc;
    // A plain function pointer is enough, since none of the lambdas captures anything.
    void (*change)(Fixture&);
    std::vector<std::string> want;
    std::size_t tables;
  } cases[] = {
      {"cache entry names no relationship",
       [](Fixture& f) { f.book_extra = "<pivotCaches><pivotCache cacheId=\"5\" r:id=\"rId9\"/></pivotCaches>"; },
       {"xlsx.pivotCache.missing", "xlsx.pivot.noCache", "xlsx.package.partDropped", "xlsx.package.partDropped"}, 0},
      {"cache target leaves the package",
       [](Fixture& f) { f.cache_target = "../../../../../outside.xml"; },
       {"xlsx.pivotCache.missing", "xlsx.pivot.noCache", "xlsx.package.partDropped", "xlsx.package.partDropped"}, 0},
      {"table target missing", [](Fixture& f) { f.table_target = "../pivotTables/none.xml"; },
       {"xlsx.pivot.partMissing", "xlsx.package.partDropped"}, 0},
      {"table target leaves the package", [](Fixture& f) { f.table_target = "../../../../../../none.xml"; },
       {"xlsx.pivot.partMissing", "xlsx.package.partDropped"}, 0},
      {"external source kept read-only",
       [](Fixture& f) { f.cache_source = "<cacheSource type=\"external\" connectionId=\"1\"/>"; },
       {"xlsx.pivotCache.unsupported", "xlsx.pivot.unsupported"}, 1},
      {"a kept cache naming a relationship the save does not write is dropped",
       [](Fixture& f) {
         // The external source would by itself be kept as text. But the text also refers to rId4,
         // a relationship that the save would not write, so keeping it would produce a file with a
         // dangling reference.
         f.cache_source = "<cacheSource type=\"external\" connectionId=\"1\"/><extLst><ext uri=\"{A}\" r:id=\"rId4\"/></extLst>";
       },
       {"xlsx.pivotCache.missing", "xlsx.pivot.noCache"}, 0},
      {"rowPageCount at the top of the range",
       [](Fixture& f) {
         // The largest 32-bit value: arithmetic on the page count must not wrap round and spoil
         // the place of the table, which loads without a warning.
         f.location = "<location ref=\"A3:D7\" firstHeaderRow=\"1\" firstDataRow=\"2\" firstDataCol=\"1\" rowPageCount=\"4294967295\"/>";
       },
       {}, 1},
      {"records part missing", [](Fixture& f) { f.records = false; }, {"xlsx.pivotCache.noRecords"}, 1},
      {"records part missing, the cache refreshed on load",
       [](Fixture& f) {
         // The same gap as in the case before, but a cache that is refreshed on load takes its
         // records from the sheet, so nothing is lost and there is nothing to warn of.
         f.records = false;
         f.cache_attrs = " refreshOnLoad=\"1\"";
       },
       {}, 1},
      {"a value field on a field the cache lacks",
       [](Fixture& f) { f.data_fields = "<dataFields count=\"1\"><dataField fld=\"9\"/></dataFields>"; },
       {"xlsx.pivot.unsupported"}, 1},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that the changes do not add up.
    Fixture f;
    c.change(f);
    auto loaded = fmt_xlsx::read::read_with_context(f.bytes());
    ASSERT_TRUE(loaded) << c.desc << ": " << loaded.error().text();
    EXPECT_EQ(keys_of(*loaded), c.want) << c.desc;
    EXPECT_EQ(loaded->workbook.pivots(sheet_named(loaded->workbook, "Pivot")).size(), c.tables) << c.desc;
  }
}

// A cache and its table kept read-only say why once, as a sentence.
TEST(PivotLoad, ReadOnlyNotesGiveTheirReason) {
  Fixture f;
  f.cache_source = "<cacheSource type=\"external\" connectionId=\"1\"/>";
  auto loaded = fmt_xlsx::read::read_with_context(f.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  // One text belongs to the cache and one to the table. Only the cache names the external source;
  // the table points to its cache as the reason.
  ASSERT_EQ(loaded->texts.size(), 2u);
  EXPECT_TRUE(loaded->texts[0].starts_with("pivot cache ")) << loaded->texts[0];
  EXPECT_TRUE(loaded->texts[0].ends_with(": kept read-only (external source)")) << loaded->texts[0];
  EXPECT_TRUE(loaded->texts[1].ends_with(": kept read-only (its cache is not supported)")) << loaded->texts[1];
}

TEST(PivotLoad, PartsNotWellFormedEndTheLoad) {
  Fixture f;
  // cacheFields is left open here and `filter` in the second fixture. Unlike the faults above,
  // which leave readable XML, these fail the load itself.
  f.definition_override = "<pivotCacheDefinition><cacheFields></pivotCacheDefinition>";
  EXPECT_FALSE(fmt_xlsx::read::read_with_context(f.bytes()));
  Fixture g;
  g.table_extra = "<filters><filter></filters>";
  EXPECT_FALSE(fmt_xlsx::read::read_with_context(g.bytes()));
}

TEST(PivotLoad, RefreshOnLoadReadsTheSource) {
  Fixture f;
  f.cache_attrs = " refreshOnLoad=\"1\"";
  f.sales = "100";
  auto loaded = fmt_xlsx::read::read_with_context(f.bytes());
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(keys_of(*loaded), std::vector<std::string>{});
  // 100 + 20 + 5 + 7 from the sheet. The stored records would have given 42, so this number proves
  // that the refresh took place.
  EXPECT_EQ(values_by_items(loaded->workbook, 1).at(""), 132);
}

// ---- writing -------------------------------------------------------------------------

fmt_xlsx::Loaded load_ok(const std::string& bytes) {
  // Meant for bytes that have to load; tests that expect a refusal call read_with_context
  // themselves.
  auto loaded = fmt_xlsx::read::read_with_context(bytes);
  EXPECT_TRUE(loaded) << loaded.error().text();
  return std::move(*loaded);
}

std::string save_ok(const fmt_xlsx::Loaded& l) {
  // The context from the load goes back in with the workbook, so the writer has what the reader
  // kept beside the model.
  auto saved = fmt_xlsx::write::write_with_context(l.workbook, l.context);
  EXPECT_TRUE(saved) << saved.error().text();
  // After a failed save the empty string travels on, and the loads and part lookups that follow
  // fail in their turn.
  return saved ? *saved : std::string();
}

std::string part_text(const std::string& bytes, std::string_view name) {
  auto pkg = fmt_ooxml::Package::open(bytes);
  // A package that does not open and a part that is not there both give an empty string, which
  // tests use to check that a part was not written.
  if (!pkg) return {};
  const auto* part = pkg->part(*fmt_ooxml::PartName::make(name));
  return part ? part->data : std::string();
}

// Region on rows, the sum and the count of Sales with the values alone on
// the columns, and the output the file stores with it: the caption row
// above the data captions, holding the values caption ("Data" in the
// outline form, "Values" by default in the compact form), and the file's
// own texts for the grand total and the compact form's row header. The
// computed output stands where the stored one does, cell for cell, and is
// saved with the file's captions and place.
TEST(PivotLoad, ValuesAloneOnColumnsKeepTheirCaptionRow) {
  // The caption members are what the stored cells and the computed output must both show.
  // `written` lists attributes that the saved table has to carry, and it stays empty when the file
  // relied on the defaults.
  struct Case {
    const char* name;
    const char* table_attrs;
    const char* field_attrs;
    const char* caption;
    const char* row_caption;
    const char* grand = "Grand Total";
    std::vector<std::string> written = {};
  } cases[] = {
      {"outline", " dataCaption=\"Data\" compact=\"0\" compactData=\"0\" outline=\"1\" outlineData=\"1\"",
       " compact=\"0\" outline=\"1\"", "Data", "Region", "Grand Total", {"dataCaption=\"Data\""}},
      {"compact", "", "", "Values", "Row Labels"},
      {"own captions", " grandTotalCaption=\"Total\" rowHeaderCaption=\"Regions\" colHeaderCaption=\"Kinds\"", "",
       "Values", "Regions", "Total",
       {"grandTotalCaption=\"Total\"", "rowHeaderCaption=\"Regions\"", "colHeaderCaption=\"Kinds\""}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Fixture f;
    f.location = "<location ref=\"A3:C7\" firstHeaderRow=\"1\" firstDataRow=\"2\" firstDataCol=\"1\"/>";
    // field_attrs is passed three times, because the outline form has to be set on each of the
    // three fields as well as on the table. Region is the only row field, and the two data fields
    // share column 2 of the cache, once summed and once counted.
    f.table_override = fmt::format(
        "<pivotTableDefinition xmlns=\"{}\" name=\"PT1\" cacheId=\"5\"{}>{}"
        "<pivotFields count=\"3\">"
        "<pivotField axis=\"axisRow\"{} showAll=\"0\"><items count=\"3\"><item x=\"0\"/>"
        "<item x=\"1\"/><item t=\"default\"/></items></pivotField>"
        "<pivotField{} showAll=\"0\"/><pivotField dataField=\"1\"{} showAll=\"0\"/></pivotFields>"
        "<rowFields count=\"1\"><field x=\"0\"/></rowFields>"
        "<rowItems count=\"3\"><i><x/></i><i><x v=\"1\"/></i><i t=\"grand\"><x/></i></rowItems>"
        "<colFields count=\"1\"><field x=\"-2\"/></colFields>"
        "<colItems count=\"2\"><i><x/></i><i i=\"1\"><x v=\"1\"/></i></colItems>"
        "<dataFields count=\"2\"><dataField name=\"Sum of Sales\" fld=\"2\" baseField=\"0\" baseItem=\"0\"/>"
        "<dataField name=\"Count of Sales\" fld=\"2\" subtotal=\"count\" baseField=\"0\" baseItem=\"0\"/></dataFields>"
        "</pivotTableDefinition>",
        kMain, k.table_attrs, f.location, k.field_attrs, k.field_attrs, k.field_attrs);
    // Texts, and numbers where the text is empty.
    struct Stored {
      // Counted from zero, so row 2 is the sheet's row 3.
      std::uint32_t row, col;
      const char* text;
      double number;
      engine_formula::Value value() const {
        return *text ? engine_formula::Value::from_text(text) : engine_formula::Value::number(number);
      }
    };
    // The numbers follow from the fixture's records: East is 10 + 20 = 30 over 2 records, West 5 +
    // 7 = 12 over 2, and the total 42 over 4. The corner cell and the one right of the caption are
    // empty and so are not listed.
    const Stored stored[] = {
        {2, 1, k.caption, 0}, {3, 0, k.row_caption, 0}, {3, 1, "Sum of Sales", 0}, {3, 2, "Count of Sales", 0},
        {4, 0, "East", 0},    {4, 1, "", 30},           {4, 2, "", 2},             {5, 0, "West", 0},
        {5, 1, "", 12},       {5, 2, "", 2},            {6, 0, k.grand, 0},        {6, 1, "", 42},
        {6, 2, "", 4},
    };
    // Ordered by row, because the rows of a sheet are written from top to bottom. Within a row the
    // cells are appended as listed, so `stored` has to name them from left to right.
    std::map<std::uint32_t, std::string> rows;
    for (const Stored& c : stored) {
      // One letter covers the columns up to Z, enough for three. Row 6, column 2 becomes C7.
      const std::string ref = std::string(1, static_cast<char>('A' + c.col)) + std::to_string(c.row + 1);
      rows[c.row] += *c.text ? fmt::format("<c r=\"{}\" t=\"inlineStr\"><is><t>{}</t></is></c>", ref, c.text)
                             : fmt::format("<c r=\"{}\"><v>{}</v></c>", ref, c.number);
    }
    f.pivot_cells = "<sheetData>";
    for (const auto& [r, cells] : rows) f.pivot_cells += fmt::format("<row r=\"{}\">{}</row>", r + 1, cells);
    f.pivot_cells += "</sheetData>";

    const auto loaded = load_ok(f.bytes());
    EXPECT_EQ(keys_of(loaded), std::vector<std::string>{});
    const auto& wb = loaded.workbook;
    const auto sheet = sheet_named(wb, "Pivot");
    ASSERT_EQ(wb.pivots(sheet).size(), 1u);
    // Where the file gives no dataCaption the option still holds "Values", so the default is
    // filled in by the reader and not left empty.
    EXPECT_EQ(wb.pivots(sheet)[0].options.data_caption, k.caption);
    const mp::PivotOutput* out = wb.pivot_output(1);
    ASSERT_NE(out, nullptr);
    // The computed body covers exactly A3:C7, the place the file gave: rows 2 to 6 and columns 0
    // to 2.
    EXPECT_EQ(out->body_rect, (mp::PivotRect{2, 0, 6, 2}));
    for (const Stored& c : stored) {
      // Both are checked because they come by different ways: the workbook's cell as a reader of
      // the sheet sees it, and the cell in the output computed from the cache.
      EXPECT_EQ(wb.value(engine_formula::CellCoord{sheet, c.row, c.col}), c.value()) << c.row << "," << c.col;
      const auto cell = out->cell(c.row, c.col);
      ASSERT_TRUE(cell) << c.row << "," << c.col;
      EXPECT_EQ(cell->value, c.value()) << c.row << "," << c.col << " " << cell->value.debug();
    }
    const std::string saved = save_ok(loaded);
    const std::string part = part_text(saved, "/xl/pivotTables/pivotTable1.xml");
    for (const std::string& attr : k.written) EXPECT_NE(part.find(attr), std::string::npos) << attr << "\n" << part;
    // The location element must come back letter for letter, which includes the header and data
    // offsets and not just the range.
    EXPECT_NE(part.find(f.location), std::string::npos) << part;
    const auto again = load_ok(saved);
    ASSERT_EQ(again.workbook.pivots(sheet_named(again.workbook, "Pivot")).size(), 1u);
    EXPECT_EQ(again.workbook.pivots(sheet_named(again.workbook, "Pivot"))[0].options, wb.pivots(sheet)[0].options);
  }
}

TEST(PivotSave, RoundTripKeepsCachesAndTables) {
  const auto first = load_ok(Fixture{}.bytes());
  const std::string saved = save_ok(first);
  const auto second = load_ok(saved);
  EXPECT_EQ(keys_of(second), std::vector<std::string>{});
  ASSERT_EQ(second.workbook.pivot_caches.size(), 1u);
  EXPECT_EQ(second.workbook.pivot_caches[0].fields, first.workbook.pivot_caches[0].fields);
  EXPECT_EQ(*second.workbook.pivot_caches[0].records, *first.workbook.pivot_caches[0].records);
  const auto a = first.workbook.pivots(sheet_named(first.workbook, "Pivot"));
  const auto b = second.workbook.pivots(sheet_named(second.workbook, "Pivot"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0], a[0]);
  EXPECT_EQ(values_by_items(second.workbook, 1), values_by_items(first.workbook, 1));
  const std::string book = part_text(saved, "/xl/workbook.xml");
  // The cache keeps its id 5, while the relationship id may be numbered anew by the writer, so
  // only its beginning is compared.
  EXPECT_NE(book.find("<pivotCache cacheId=\"5\" r:id=\"rId"), std::string::npos) << book;
  // The same bytes again: nothing drifts on a second round.
  EXPECT_EQ(save_ok(second), saved);
}

TEST(PivotSave, KeptPartsComeBackUnchanged) {
  Fixture f;
  f.cache_source = "<cacheSource type=\"external\" connectionId=\"1\"/>";
  const auto first = load_ok(f.bytes());
  const std::string saved = save_ok(first);
  // Byte for byte the fixture's text. This holds because its records relationship is already
  // called rId1, the name the save gives it; the last check of this test shows another id being
  // changed.
  EXPECT_EQ(part_text(saved, "/xl/pivotCache/pivotCacheDefinition1.xml"), f.definition());
  EXPECT_EQ(part_text(saved, "/xl/pivotTables/pivotTable1.xml"), f.table());
  EXPECT_NE(part_text(saved, "/xl/pivotCache/pivotCacheRecords1.xml"), "");
  const auto second = load_ok(saved);
  // The cache is still external after the save, so the same warnings have to come again.
  EXPECT_EQ(keys_of(second), keys_of(first));
  EXPECT_EQ(second.workbook.pivot_caches, first.workbook.pivot_caches);

  // Without its records part the kept definition names no relationship.
  Fixture g = f;
  g.records = false;
  // Without records the fixture writes no r:id, so one is put in by hand. It names a relationship
  // that the package does not have, and the save has to take it out.
  std::string with_id = g.definition();
  const std::size_t at = with_id.find(" recordCount");
  with_id.insert(at, " r:id=\"rId7\"");
  g.definition_override = with_id;
  const std::string saved2 = save_ok(load_ok(g.bytes()));
  // definition() now returns the override, and the 12 characters erased at `at` are the inserted
  // attribute with its leading space. All other text must be unchanged.
  EXPECT_EQ(part_text(saved2, "/xl/pivotCache/pivotCacheDefinition1.xml"), g.definition().replace(at, 12, ""));
  EXPECT_EQ(part_text(saved2, "/xl/pivotCache/pivotCacheRecords1.xml"), "");
  EXPECT_TRUE(fmt_xlsx::read::read_with_context(saved2));

  // With a records part the attribute stays but is renamed from rId7 to rId1.
  EXPECT_EQ(px::kept_definition("<pivotCacheDefinition xmlns:r=\"" + std::string(kRelNs) + "\" r:id=\"rId7\"/>", true),
            "<pivotCacheDefinition xmlns:r=\"" + std::string(kRelNs) + "\" r:id=\"rId1\"/>");
}

// Bytes that are not UTF-8 in a kept part: the kept text, repaired, is still
// well formed and is what the save writes.
TEST(PivotSave, KeptTextNotUtf8IsRepaired) {
  Fixture f;
  f.cache_source = "<cacheSource type=\"external\" connectionId=\"1\"><x a=\"\xff\"/></cacheSource>";
  auto loaded = fmt_xlsx::read::read_with_context(f.bytes());
  // Refusing such bytes at the parse is an accepted outcome too, and then there is no kept text to
  // look at.
  if (!loaded) GTEST_SKIP() << "the tokenizer refuses the bytes: " << loaded.error().text();
  ASSERT_EQ(loaded->workbook.pivot_caches.size(), 1u);
  ASSERT_TRUE(loaded->workbook.pivot_caches[0].raw);
  const std::string& xml = loaded->workbook.pivot_caches[0].raw->xml;
  // These three bytes are U+FFFD in UTF-8, the replacement character that stands where the bad
  // byte was.
  EXPECT_NE(xml.find("\xEF\xBF\xBD"), std::string::npos);
  const auto again = load_ok(save_ok(*loaded));
  ASSERT_EQ(again.workbook.pivot_caches.size(), 1u);
  // The repaired text is stable: a second load finds nothing more to replace.
  EXPECT_EQ(again.workbook.pivot_caches[0].raw->xml, xml);
}

// A table whose output cannot be computed (it does not fit on the sheet) is
// written from its definition and read back whole.
TEST(PivotSave, TableWithoutOutputIsWrittenFromItsDefinition) {
  Fixture f;
  // XFD is the last column of a sheet. The table needs four columns, but only XFC and XFD are left
  // from its corner on.
  f.location = "<location ref=\"XFC3:XFD7\" firstHeaderRow=\"1\" firstDataRow=\"2\" firstDataCol=\"1\"/>";
  const auto first = load_ok(f.bytes());
  const auto id = sheet_named(first.workbook, "Pivot");
  ASSERT_EQ(first.workbook.pivots(id).size(), 1u);
  // The table stays in the model although it has no output, so the writer cannot take the place
  // and item lines from there.
  EXPECT_EQ(first.workbook.pivot_output(1), nullptr);
  const auto second = load_ok(save_ok(first));
  ASSERT_EQ(second.workbook.pivots(id).size(), 1u);
  EXPECT_EQ(second.workbook.pivots(id)[0], first.workbook.pivots(id)[0]);
}

TEST(PivotSave, ItemLines) {
  using mp::AxisLine;
  // The second line shares its first two indexes with the line above, so it is written as r="2"
  // and only the 7. The two {0} lines are wholly contained in the line before and are still
  // written in full. Index 0 is an x without v, and a second member of 1 becomes i="1".
  const std::vector<AxisLine> lines = {{{0, 2, 5}, 0, 12}, {{0, 2, 7}, 0, 12}, {{0}, 0, 12}, {{0}, 0, 12},
                                       {{}, 1, 13},        {{}, 0, 15},        {{1}, 0, 0}};
  fmt_ooxml::xml::XmlOut out;
  px::items_xml(out, "rowItems", lines);
  const std::string text = std::move(out).finish();
  EXPECT_NE(text.find("<rowItems count=\"7\"><i><x/><x v=\"2\"/><x v=\"5\"/></i><i r=\"2\"><x v=\"7\"/></i>"
                      "<i><x/></i><i><x/></i><i t=\"default\" i=\"1\"/><i t=\"grand\"/><i t=\"sum\"><x v=\"1\"/></i></rowItems>"),
            std::string::npos)
      << text;
  fmt_ooxml::xml::XmlOut none;
  // An axis without lines still gets one empty entry, and the count says 1 and not 0.
  px::items_xml(none, "colItems", {});
  EXPECT_NE(std::move(none).finish().find("<colItems count=\"1\"><i/></colItems>"), std::string::npos);
}

// What the model can say of a table comes back from the file: manual sort,
// custom subtotals, a label filter, a report filter on one item, a distinct
// count ranked (both extensions), a difference from a named item with a
// number format, repeat labels and the display options.
TEST(PivotSave, TableDefinitionRoundTrips) {
  auto first = load_ok(Fixture{}.bytes());
  auto& wb = first.workbook;
  const auto sheet = sheet_named(wb, "Pivot");
  mp::PivotTable t = wb.pivots(sheet)[0];
  // A reference into t.rows, so what is set on `region` changes `t`; the rows vector must not grow
  // while it is in use.
  mp::AxisField& region = t.rows[0];
  // A manual order is a list of item indexes: West (1) comes before East (0).
  region.sort = mp::SortOrder::Manual{{1, 0}};
  region.subtotals = mp::Subtotals::Custom{{mp::AggFunc::Sum, mp::AggFunc::Count}};
  region.filter = mp::PivotFilter::Label{mp::LabelOp::BeginsWith, "E", ""};
  region.layout = mp::PivotLayout::Outline;
  // Product leaves the columns and becomes the report filter in the next line, with item 1, which
  // is B, selected. Field 1 is then used in one place only.
  t.cols.clear();
  t.filters = {mp::PageField{mp::PageSelection::Items{{1}}, 1}};
  mp::DataField distinct;
  distinct.field = 2;
  distinct.func = mp::AggFunc::DistinctCount;
  distinct.show_as = mp::show_as::Rank{0};
  mp::DataField diff;
  diff.field = 2;
  diff.func = mp::AggFunc::Average;
  diff.show_as = mp::show_as::DifferenceFrom{0, mp::BaseItem::Item{1}};
  // A custom format no cell uses keeps its id through the styles part.
  diff.number_format = "#,##0.0 \"kg\"";
  diff.name = "Change";
  t.values.push_back(distinct);
  t.values.push_back(diff);
  t.options.repeat_labels = true;
  t.options.compact_rows_indent = 0;
  t.options.grand_total_cols = false;
  t.options.style = "PivotStyleMedium2";
  t.options.error_as = "err";
  t.options.empty_as = "-";
  t.options.data_caption = "Data";
  // Checked before it is set, so that a later difference is due to writing or reading and not to a
  // table the model would not accept.
  ASSERT_TRUE(t.validate(*wb.pivot_cache(t.cache_id)));
  ASSERT_TRUE(wb.set_pivots(sheet, {t}));
  const std::string saved = save_ok(first);
  const std::string part = part_text(saved, "/xl/pivotTables/pivotTable1.xml");
  // The distinct count and the rank have no place in the basic data field element, so they are
  // looked for in the extensions.
  EXPECT_NE(part.find("<ext uri=\"{E15A36E0-9728-4e99-A89B-3F7291B0FE68}\""), std::string::npos) << part;
  EXPECT_NE(part.find("<mv:dataField distinctCount=\"1\"/>"), std::string::npos) << part;
  EXPECT_NE(part.find("type=\"captionBeginsWith\""), std::string::npos) << part;
  const auto second = load_ok(saved);
  const auto back = second.workbook.pivots(sheet_named(second.workbook, "Pivot"));
  ASSERT_EQ(back.size(), 1u);
  // The pieces are compared one by one before the whole table, so that a failure names the part
  // that was lost.
  EXPECT_EQ(back[0].rows, t.rows);
  EXPECT_EQ(back[0].filters, t.filters);
  EXPECT_EQ(back[0].values, t.values);
  EXPECT_EQ(back[0].options, t.options);
  // The place is the computed table's: its corner is the stored one.
  EXPECT_EQ(back[0].location.r0, t.location.r0);
  EXPECT_EQ(back[0].location.c0, t.location.c0);
  mp::PivotTable same = back[0];
  // Without column fields and with more values the table has another size than the stored range,
  // so the place is levelled out before everything else is compared.
  same.location = t.location;
  EXPECT_EQ(same, t);
}

// ---- item encoding ------------------------------------------------------------------

TEST(PivotItems, SharedItemStatistics) {
  // The attributes describe the values even when no items are listed. Text beside a number does
  // not touch the range, so 1.5 and "x" give 1.5 as both minimum and maximum. With items asked
  // for, count is written even when it is 0.
  struct Case {
    std::string_view desc;
    mp::FieldKind kind;
    std::vector<Item> values;
    bool with_items;
    std::string_view want;
  } cases[] = {
      {"integers", mp::FieldKind::Number, {Item::number(1), Item::number(2), Item::number(3)}, false,
       "<sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" containsInteger=\"1\" "
       "minValue=\"1\" maxValue=\"3\"/>"},
      {"a number and a text", mp::FieldKind::Mixed, {Item::number(1.5), Item::text("x")}, true,
       "<sharedItems containsMixedTypes=\"1\" containsNumber=\"1\" minValue=\"1.5\" maxValue=\"1.5\" count=\"2\">"
       "<n v=\"1.5\"/><s v=\"x\"/></sharedItems>"},
      {"a blank among texts", mp::FieldKind::Text, {Item::text("a"), Item()}, true,
       "<sharedItems containsBlank=\"1\" count=\"2\"><s v=\"a\"/><m/></sharedItems>"},
      {"blanks alone", mp::FieldKind::Text, {Item()}, false, "<sharedItems containsString=\"0\" containsBlank=\"1\"/>"},
      {"a boolean and an error are one group", mp::FieldKind::Mixed, {Item::boolean(true), Item::error("#N/A")}, false,
       "<sharedItems containsString=\"0\"/>"},
      {"dates", mp::FieldKind::Date, {Item::number(45292), Item::number(45293.25)}, true,
       "<sharedItems containsSemiMixedTypes=\"0\" containsNonDate=\"0\" containsDate=\"1\" containsString=\"0\" "
       "minDate=\"2024-01-01T00:00:00\" maxDate=\"2024-01-02T06:00:00\" count=\"2\"><d v=\"2024-01-01T00:00:00\"/>"
       "<d v=\"2024-01-02T06:00:00\"/></sharedItems>"},
      {"itemized without items", mp::FieldKind::Text, {}, true,
       "<sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" count=\"0\"/>"},
  };
  for (const Case& c : cases) {
    fmt_ooxml::xml::XmlOut out;
    std::vector<const Item*> values;
    // Pointers into c.values, which is not changed while they are in use. The statistics are taken
    // from these, while the separate list, or null, decides whether the items are written out.
    for (const Item& v : c.values) values.push_back(&v);
    px::shared_items_el(out, c.kind, c.with_items ? &c.values : nullptr, values);
    const std::string text = std::move(out).finish();
    EXPECT_NE(text.find(c.want), std::string::npos) << c.desc << "\n" << text;
  }
  // Texts that differ only in case are one item, and so are the two zeros. Without this a field
  // could list the same item twice.
  EXPECT_EQ(px::key_of(Item::text("APPLE")), px::key_of(Item::text("apple")));
  EXPECT_EQ(px::key_of(Item::number(-0.0)), px::key_of(Item::number(0)));
}

TEST(PivotItems, NumberFormatIdsAreTheStylesWriters) {
  model_sheet::Workbook wb;
  // "0.000%" comes twice on purpose: a repeated format must not use up another id.
  for (std::string_view code : {"0.00", "0.000%", "#,##0.0 \"kg\"", "0.000%"}) {
    model_sheet::CellStyle style;
    style.number_format = std::string(code);
    (void)wb.intern_style(style);
  }
  // 0.00 is built in as 2. Custom formats are numbered from 164 in the order of first use, so
  // "0.000%" gets 164 and the "kg" format 165. A format that no style uses has no id. The pivot
  // parts have to name the same ids as the styles part.
  EXPECT_EQ(px::num_fmt_id(wb.styles, "0.00"), 2u);
  EXPECT_EQ(px::num_fmt_id(wb.styles, "0.000%"), 164u);
  EXPECT_EQ(px::num_fmt_id(wb.styles, "#,##0.0 \"kg\""), 165u);
  EXPECT_EQ(px::num_fmt_id(wb.styles, "0.0000"), std::nullopt);
}

// ---- the corpus ---------------------------------------------------------------------

// The corpus holds no pivot parts: every file saves and loads again with no
// warning it did not have before and no pivot part in the save.
TEST(PivotCorpus, SavesAndLoadsWithNoNewWarnings) {
  const auto files = corpus::workbooks();
  ASSERT_FALSE(files.empty()) << corpus::kMissing;
  std::size_t checked = 0;
  for (const auto& file : files) {
    auto first = fmt_xlsx::read::read_with_context(corpus::bytes_of(file));
    // A file that does not load is not this test's concern; the count at the end makes sure that
    // at least one got through.
    if (!first) continue;
    // A set of codes, not of texts: a warning may come again after the save, but a code that the
    // first load did not give fails the test.
    std::set<std::string> before;
    for (const auto& w : first->warnings) {
      EXPECT_FALSE(w.code.starts_with("xlsx.pivot")) << file << ": " << w.text;
      before.insert(w.code);
    }
    auto saved = fmt_xlsx::write::write_with_context(first->workbook, first->context);
    ASSERT_TRUE(saved) << file << ": " << saved.error().text();
    // The name the writer gives to a first cache, so its absence shows that no cache was written.
    EXPECT_EQ(part_text(*saved, "/xl/pivotCache/pivotCacheDefinition1.xml"), "") << file;
    auto second = fmt_xlsx::read::read_with_context(*saved);
    ASSERT_TRUE(second) << file << ": " << second.error().text();
    for (const auto& w : second->warnings) EXPECT_TRUE(before.contains(w.code)) << file << ": " << w.text;
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
