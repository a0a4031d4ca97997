// Tests of the formula dialect: prefixes on text, dynamic-array operators,
// LET/LAMBDA names, legacy intersection, defined names, the metadata part,
// and the round trip of every formula in the shared corpus.
#include "fmt_xlsx/formula.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "codec/xml.h"
#include "engine_formula/parser/parser.h"
#include "corpus.h"
#include "fmt_ooxml/package.h"
#include "corpus.h"

namespace {

namespace xlfn = fmt_xlsx::xlfn;
namespace dyn = fmt_xlsx::dynarray;
using engine_formula::Expr;

Expr parse(std::string_view text) {
  auto e = engine_formula::parser::parse(text);
  EXPECT_TRUE(e.has_value()) << text;
  return e ? *e : Expr();
}

TEST(Xlfn, AddPrefixes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"CONCAT(A1,B1)", "_xlfn.CONCAT(A1,B1)"},
      {"concat(A1,B1)", "_xlfn.concat(A1,B1)"},
      {"CONCAT (A1)", "CONCAT (A1)"},
      {"CONCAT", "CONCAT"},
      {"SORT(A1:A9)", "_xlfn._xlws.SORT(A1:A9)"},
      {"filter(A1:B9,A1:A9>0)", "_xlfn._xlws.filter(A1:B9,A1:A9>0)"},
      {"SORTBY(A1:A9,B1:B9)", "_xlfn.SORTBY(A1:A9,B1:B9)"},
      {"\"IFS(\"&IFS(1,2)", "\"IFS(\"&_xlfn.IFS(1,2)"},
      {"'XOR(1)'!A1+XOR(1,0)", "'XOR(1)'!A1+_xlfn.XOR(1,0)"},
      {"_xlfn.IFS(A1>0,1)", "_xlfn.IFS(A1>0,1)"},
      {"SUM(CEILING.MATH(A1),FLOOR.MATH(2))", "SUM(_xlfn.CEILING.MATH(A1),_xlfn.FLOOR.MATH(2))"},
      {"1IFS(2)", "1IFS(2)"},
      {"'it''s IFS('!A1", "'it''s IFS('!A1"},
      {"\"unterminated IFS(", "\"unterminated IFS("},
      {"\xC3\xA9IFS(1)+IFS(1)", "\xC3\xA9IFS(1)+_xlfn.IFS(1)"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(xlfn::add_xlfn_prefixes(in), want) << in;
}

TEST(Xlfn, StripPrefixes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"_xlfn.IFS(A1>0,1)", "IFS(A1>0,1)"},
      {"_XLFN.IFS(1,2)", "IFS(1,2)"},
      {"A_xlfn.B", "A_xlfn.B"},
      {"_xlfn._xlws.SORT(A1:A9)", "SORT(A1:A9)"},
      {"_xlfn.LET(_xlpm.total,1,_xlpm.total+1)", "LET(total,1,total+1)"},
      {"_xlfn.", "_xlfn."},
      {"\"_xlfn.IFS(\"", "\"_xlfn.IFS(\""},
      {"SUM(A1)", "SUM(A1)"},
      {"1_xlfn.X", "1_xlfn.X"},
      // A function the program does not know keeps what it was read with.
      {"_xlfn.BASE(0,2)", "_xlfn.BASE(0,2)"},
      {"_xlfn._xlws.NOSUCH(1)+_xlws.SORT(A1:A2)", "_xlfn._xlws.NOSUCH(1)+SORT(A1:A2)"},
      {"_xlfn.NETWORKDAYS.INTL(A1,B1)", "NETWORKDAYS.INTL(A1,B1)"},
      // A parameter always loses its prefix; an optional one's keeps it.
      {"_xlpm.anything+_xlfn._xlpm.x", "anything+x"},
      {"_xlfn.LAMBDA(_xlpm.a,_xlop.b,_xlpm.b)", "LAMBDA(a,_xlop.b,b)"},
      // Bracketed parts are names: a quote in them escapes the next character.
      {"Table1[It'[s]+_xlfn.IFS(1,2)", "Table1[It'[s]+IFS(1,2)"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(xlfn::strip_xlfn_prefixes(in), want) << in;
}

// Stored text through load and save: a function the program does not know
// goes back with exactly the prefixes it came with (or none), a known one
// with the prefix the format gives it, whatever the file had.
TEST(Xlfn, FileTextComesBackWithTheFormatsPrefixes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"_xlfn.BASE(0,2)", "_xlfn.BASE(0,2)"},
      {"BASE(0,2)", "BASE(0,2)"},
      {"_xlfn._xlws.NOSUCH(A1)", "_xlfn._xlws.NOSUCH(A1)"},
      {"_xlfn.SUM(1)", "SUM(1)"},
      {"XLOOKUP(1,A1:A2,B1:B2)", "_xlfn.XLOOKUP(1,A1:A2,B1:B2)"},
      {"WORKDAY.INTL(A1,2)+NETWORKDAYS.INTL(A1,B1)", "_xlfn.WORKDAY.INTL(A1,2)+_xlfn.NETWORKDAYS.INTL(A1,B1)"},
      {"_xlfn._xlws.SORT(A1:A3)", "_xlfn._xlws.SORT(A1:A3)"},
      {"SUM(Table1[XOR(])+XOR(1,0)", "SUM(Table1[XOR(])+_xlfn.XOR(1,0)"},
  };
  for (const auto& [stored, saved] : cases) {
    EXPECT_EQ(xlfn::add_xlfn_prefixes(xlfn::strip_xlfn_prefixes(stored)), saved) << stored;
  }
  // A tree printed again has its call names in upper case, kept prefixes
  // too (a shared formula's cells, a legacy formula given an "@"): the saved
  // prefixes are in the lower case of the file format.
  for (const std::string_view stored : {"_xlfn.BASE(0,2)", "_xlfn._xlws.NOSUCH(A1)+_xlfn.ISOMITTED(x)"}) {
    const std::string printed = parse(xlfn::strip_xlfn_prefixes(stored)).to_string();
    EXPECT_EQ(xlfn::add_xlfn_prefixes(printed), stored) << printed;
  }
}

// The text a cell formula is stored with: the file tree or the own text,
// then the function prefixes.
std::string file_text(std::string_view formula) {
  const Expr e = parse(formula);
  auto tree = dyn::to_file_ast(e);
  return xlfn::add_xlfn_prefixes(tree ? tree->to_string() : std::string(formula));
}

// The tree a stored formula loads as (before legacy intersection).
Expr loaded(std::string_view stored) { return dyn::from_file_ast(parse(xlfn::strip_xlfn_prefixes(stored))); }

// What the program cannot compute: calls of functions it does not have, and
// references into other workbooks (an index in brackets where a reference
// starts, never in a string or among a table's columns).
TEST(Xlfn, WhatTheProgramCannotCompute) {
  const std::pair<std::string_view, bool> calls[] = {
      {"=ROMAN(A1)", true},          {"=SUM(1,_xlfn.BASE(5,2))", true}, {"=SUM(A1:A3)", false},
      {"=IF(A1,LEN(\"x\"),0)", false}, {"=1+2", false},
  };
  for (const auto& [text, unknown] : calls) {
    auto tree = engine_formula::parser::parse(text);
    ASSERT_TRUE(tree) << text;
    EXPECT_EQ(xlfn::calls_unknown_function(*tree), unknown) << text;
  }
  const std::pair<std::string_view, bool> refs[] = {
      {"[1]Codelist!$A$2:$A$11012", true}, {"'[2]My prices'!A1", true},  {"SUM([1]S!A1:A3)", true},
      {"A1+[12]S!B2", true},               {"Table1[1]", false},          {"Table1[[#This Row],[1]]", false},
      {"\"[1]S!A1\"&A1", false},           {"[a]S!A1", false},            {"[]S!A1", false},
      {"'O''Brien [1]'!A1", false},       {"'It''s'!A1+[3]S!A1", true},  {"A1", false},
  };
  for (const auto& [text, outside] : refs) EXPECT_EQ(xlfn::refers_to_other_workbook(text), outside) << text;
}

// A sheet renamed in formulas kept as files store them: references of this
// workbook to it, alone, quoted or as an end of a 3-D span, take the new
// name, quoted as it needs; another workbook's sheet of that name, strings,
// table columns, names and cells keep theirs.
TEST(Xlfn, RenameSheetInFileText) {
  struct Case {
    std::string_view text, to, want;
  } cases[] = {
      {"Sheet1!A1+[1]Sheet1!A1", "Data", "Data!A1+[1]Sheet1!A1"},
      {"[1]Sheet1!A1", "Data", "[1]Sheet1!A1"},
      {"'[1]Sheet1'!A1+'Sheet1'!B2", "Data", "'[1]Sheet1'!A1+Data!B2"},
      {"SHEET1!A1*2", "My data", "'My data'!A1*2"},
      {"SUM(Sheet1:Sheet3!A1)+SUM(Sheet0:Sheet1!A1)", "Q's", "SUM('Q''s:Sheet3'!A1)+SUM('Sheet0:Q''s'!A1)"},
      {"'Sheet1:Other'!A1", "New", "'New:Other'!A1"},
      {"\"Sheet1!A1\"&Sheet11!A1&Sheet1.x!A1", "Data", "\"Sheet1!A1\"&Sheet11!A1&Sheet1.x!A1"},
      {"Table1[Sheet1]+Sheet1+Sheet1(1)+A1:B2", "Data", "Table1[Sheet1]+Sheet1+Sheet1(1)+A1:B2"},
      {"ROMAN('Sheet1'!A1)+[2]Other!A1:Sheet1!B1", "Data", "ROMAN(Data!A1)+[2]Other!A1:Data!B1"},
      {"[1]S!$A$1:Sheet1!$A$2+A1:Sheet1!B1+1:Sheet1!2", "My data",
       "[1]S!$A$1:'My data'!$A$2+A1:'My data'!B1+1:'My data'!2"},
  };
  for (const Case& c : cases) EXPECT_EQ(xlfn::rename_sheet(c.text, "Sheet1", c.to), c.want) << c.text;
}

// Sheets of other workbooks quoted so that the program's parser reads the
// formula, and bare again for the file where the name allows; strings,
// table columns and quoted names of this workbook untouched; a span across
// another workbook's sheets quoted as one, bare again where both ends
// allow. A removed sheet's
// references become "#REF!" whole, another workbook's sheet of that name
// stays.
TEST(Xlfn, OtherWorkbookSheetsQuotedAndBack) {
  const std::pair<std::string_view, std::optional<std::string_view>> quoted[] = {
      {"VLOOKUP(A1,[1]Codelist!$A$2:$B$9,2,0)", "VLOOKUP(A1,'[1]Codelist'!$A$2:$B$9,2,0)"},
      {"[1]!Total*A1+[12]S!B2", "'[1]'!Total*A1+'[12]S'!B2"},
      {"'[2]My prices'!A1&\"[1]S!A1\"&Table1[[#This Row],[1]]", std::nullopt},
      {"SUM([1]A:B!A1)+[2]Jan:Mar!$B$2:$C$3", "SUM('[1]A:B'!A1)+'[2]Jan:Mar'!$B$2:$C$3"},
      {"A1+1", std::nullopt},
  };
  for (const auto& [text, want] : quoted) {
    const std::optional<std::string> got = xlfn::quote_other_workbook_sheets(text);
    EXPECT_EQ(got.value_or(std::string(text)), want.value_or(text)) << text;
    if (want) EXPECT_EQ(xlfn::unquote_other_workbook_sheets(*want), text) << text;
  }
  EXPECT_EQ(xlfn::unquote_other_workbook_sheets("'[2]My prices'!A1+'[1]S'!A1+'O''[1]'!A1+'[1]A:My B'!A1+'[1]A:B'!C1"),
            "'[2]My prices'!A1+[1]S!A1+'O''[1]'!A1+'[1]A:My B'!A1+[1]A:B!C1");
  // A 3-D span that loses an end keeps the sheets left between its ends.
  const std::vector<std::string> order{"First", "Other", "My third", "Fourth"};
  const std::pair<std::string_view, std::string_view> broken[] = {
      {"[1]Codelist!$A$1+Other!$A$1:$B$2", "[1]Codelist!$A$1+#REF!"},
      {"SUM('Other'!A:A)+[1]Other!A1+\"Other!A1\"", "SUM(#REF!)+[1]Other!A1+\"Other!A1\""},
      {"SUM(Other:Fourth!A1)*2", "SUM('My third:Fourth'!A1)*2"},
      {"SUM('First:Other'!$A$1:$B$2)", "SUM(First!$A$1:$B$2)"},
      {"SUM(First:Fourth!A1)", "SUM(First:Fourth!A1)"},
      {"SUM(Other:Other!A1)+SUM(Other:Gone!A1)", "SUM(#REF!)+SUM(#REF!)"},
  };
  for (const auto& [text, want] : broken) EXPECT_EQ(xlfn::break_sheet_refs(text, "other", order), want) << text;
}

TEST(DynArray, FileForms) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"@A1:A3", "_xlfn.SINGLE(A1:A3)"},
      {"B1#", "_xlfn.ANCHORARRAY(B1)"},
      {"SUM(A1:A3)", "SUM(A1:A3)"},
      {"LET(x,1,x+1)", "_xlfn.LET(_xlpm.x,1,_xlpm.x+1)"},
      {"LAMBDA(a,b,a*b)(2,3)", "_xlfn.LAMBDA(_xlpm.a,_xlpm.b,_xlpm.a*_xlpm.b)(2,3)"},
      {"LET(f,LAMBDA(n,n*2),f(3))", "_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.n,_xlpm.n*2),_xlpm.f(3))"},
      {"LET(x,1,y+x)", "_xlfn.LET(_xlpm.x,1,y+_xlpm.x)"},
      {"LET(x,y,y,x,y)", "_xlfn.LET(_xlpm.x,y,_xlpm.y,_xlpm.x,_xlpm.y)"},
      {"LET(x,@A1:A2,x)", "_xlfn.LET(_xlpm.x,_xlfn.SINGLE(A1:A2),_xlpm.x)"},
      // An optional parameter is declared "_xlop.b" and used as "_xlpm.b".
      {"LAMBDA(a,_xlop.b,IF(ISOMITTED(b),a/2,a*b))(A5)",
       "_xlfn.LAMBDA(_xlpm.a,_xlop.b,IF(_xlfn.ISOMITTED(_xlpm.b),_xlpm.a/2,_xlpm.a*_xlpm.b))(A5)"},
  };
  for (const auto& [formula, stored] : cases) {
    EXPECT_EQ(file_text(formula), stored) << formula;
    EXPECT_EQ(loaded(stored), parse(formula)) << stored;
  }
  EXPECT_FALSE(dyn::to_file_ast(parse("SUM(A1:A3)")).has_value());
  // SINGLE with two arguments stays a call.
  EXPECT_EQ(loaded("_xlfn.SINGLE(A1,A2)").to_string(), "SINGLE(A1,A2)");
  std::vector<std::string> scope{"outer"};
  EXPECT_EQ(dyn::xlpm_prefixes::walk(parse("outer+LET(x,1,x)"), scope).to_string(), "_xlpm.outer+LET(_xlpm.x,1,_xlpm.x)");
  EXPECT_EQ(scope, std::vector<std::string>{"outer"});
}

TEST(DynArray, LegacyIntersection) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"A1:A9+1", "@A1:A9+1"},
      {"ABS(A1:A9)", "ABS(@A1:A9)"},
      {"IF(A1:A3>0,B1:B3,0)", "IF(@A1:A3>0,@B1:B3,0)"},
      {"SEQUENCE(3)", "@SEQUENCE(3)"},
      {"SUM(A1:A9)", "SUM(A1:A9)"},
      {"SUM(A1:A9*2)", "SUM(@A1:A9*2)"},
      {"SUM(B1:C1*B2:C2)", "SUM(@B1:C1*@B2:C2)"},
      {"SUM(-A1:A3,A1:A3)", "SUM(-@A1:A3,A1:A3)"},
      {"SUM(IF(A1:A3>0,1,0))", "SUM(IF(@A1:A3>0,1,0))"},
      {"A1:A1", "A1:A1"},
      {"A:A", "@A:A"},
      {"1:1", "@1:1"},
      {"Table1[@Price]", "Table1[@Price]"},
      {"Table1[Price]", "@Table1[Price]"},
      {"Table1[[#Headers],[Price]]", "Table1[[#Headers],[Price]]"},
      {"{1,2}", "@{1,2}"},
      {"{1}", "{1}"},
      {"@A1:A2", "@A1:A2"},
      {"-A1:A2", "-@A1:A2"},
      // The intersection operator binds more tightly than "@".
      {"A1:A2 B1:B2", "@A1:A2 B1:B2"},
      {"C2:D3 D3:E4+1", "@C2:D3 D3:E4+1"},
      {"Sheet2!E:E Sheet2!11:11", "@Sheet2!E:E Sheet2!11:11"},
      {"RANK(A1,(B1:B2,B3),1)", "RANK(A1,(B1:B2,B3),1)"},
      {"SUM((A1:A3,C1:C3))", "SUM((A1:A3,C1:C3))"},
      {"T(H12:J12)", "T(H12:J12)"},
      {"T(H12:J12)&N(A1:A2)", "T(H12:J12)&N(@A1:A2)"},
      // Only a single-value position intersects: an array-returning call or
      // CHOOSE's ranges given to an argument that takes a range stay whole.
      {"MATCH(7,SEQUENCE(10),0)", "MATCH(7,SEQUENCE(10),0)"},
      {"VLOOKUP(3,SEQUENCE(3,2),2)", "VLOOKUP(3,SEQUENCE(3,2),2)"},
      {"SUM(CHOOSE(2,A9:A10,A9:A11))", "SUM(CHOOSE(2,A9:A10,A9:A11))"},
      {"CHOOSE(2,A9:A10,A9:A11)", "CHOOSE(2,@A9:A10,@A9:A11)"},
      {"SUM(CHOOSE(A1:A2,A9:A10,B1:B2*2))", "SUM(CHOOSE(@A1:A2,A9:A10,@B1:B2*2))"},
      {"SUM(IF(A1:A3>0,B1:B3))", "SUM(IF(@A1:A3>0,B1:B3))"},
      {"SUM(SEQUENCE(3))", "SUM(SEQUENCE(3))"},
      {"ABS(SEQUENCE(3))", "ABS(@SEQUENCE(3))"},
      {"SUM(ABS(A1:A3))", "SUM(ABS(@A1:A3))"},
      {"MATCH(A1:A2,B1:B9,0)", "MATCH(@A1:A2,B1:B9,0)"},
      {"INDEX(A1:B9,B1:B2,1)", "INDEX(A1:B9,@B1:B2,1)"},
      {"INDEX(SEQUENCE(4),2)", "INDEX(SEQUENCE(4),2)"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(dyn::legacy_intersection(parse(in)).to_string(), want) << in;
}

TEST(DynArray, DeepChainsNeedNoCallStack) {
  std::string chain = "A1:A2";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  const Expr e = parse(chain);
  const Expr legacy = dyn::legacy_intersection(e);
  EXPECT_TRUE(legacy.to_string().starts_with("@A1:A2+1+1"));
  EXPECT_FALSE(dyn::to_file_ast(e).has_value());
  EXPECT_TRUE(dyn::contains_dynamic_ops(legacy));
  EXPECT_EQ(loaded(xlfn::add_xlfn_prefixes(dyn::to_file_ast(legacy)->to_string())), legacy);
}

TEST(DynArray, NamesAndMetadata) {
  EXPECT_EQ(dyn::name_file_text("LAMBDA(x,x+1)"), "LAMBDA(_xlpm.x,_xlpm.x+1)");
  EXPECT_EQ(xlfn::add_xlfn_prefixes(dyn::name_file_text("LAMBDA(x,x+1)")), "_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1)");
  EXPECT_EQ(dyn::name_file_text("Sheet1!$A$1:@B2#"), "Sheet1!$A$1:@B2#");
  EXPECT_EQ(dyn::name_file_text("not a (formula"), "not a (formula");
  EXPECT_EQ(dyn::metadata_xml(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<metadata xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:xda=\"http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray\">"
            "<metadataTypes count=\"1\"><metadataType name=\"XLDAPR\" minSupportedVersion=\"120000\" copy=\"1\" "
            "pasteAll=\"1\" pasteValues=\"1\" merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" clearFormats=\"1\" "
            "clearComments=\"1\" assign=\"1\" coerce=\"1\" cellMeta=\"1\"/></metadataTypes>"
            "<futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst><ext uri=\"{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}\">"
            "<xda:dynamicArrayProperties fDynamic=\"1\" fCollapsed=\"0\"/></ext></extLst></bk></futureMetadata>"
            "<cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></cellMetadata></metadata>");
}


// Every formula of every worksheet in the corpus that parses: the tree it
// loads as must load again from the text it is saved with.
TEST(DynArray, CorpusFormulasRoundTrip) {
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  std::size_t checked = 0;
  std::size_t rewritten = 0;
  for (const auto& path : corpus::workbooks()) {
    const std::string bytes = corpus::bytes_of(path);
    auto pkg = fmt_ooxml::Package::open(bytes);
    ASSERT_TRUE(pkg.has_value());
    for (const auto& [name, part] : pkg->parts()) {
      // Cell, rule and validation formulas, and defined names.
      const bool sheet = part.content_type.ends_with("worksheet+xml");
      if (!sheet && !part.content_type.ends_with("sheet.main+xml")) continue;
      auto is_formula = [sheet](std::string_view n) {
        return sheet ? n == "f" || n == "formula" || n == "formula1" || n == "formula2" : n == "definedName";
      };
      codec::xml::Tokenizer t(part.data);
      std::string text;
      bool in_f = false;
      while (true) {
        auto e = t.next();
        ASSERT_TRUE(e.has_value());
        if (e->kind == codec::xml::EventKind::Eof) break;
        if (e->kind == codec::xml::EventKind::Start && is_formula(codec::xml::local_name(e->name))) {
          in_f = true;
          text.clear();
        } else if (e->kind == codec::xml::EventKind::End && is_formula(codec::xml::local_name(e->name))) {
          in_f = false;
          auto first = engine_formula::parser::parse(xlfn::strip_xlfn_prefixes(text));
          if (!first) continue;
          const Expr tree = dyn::from_file_ast(*first);
          auto file_tree = dyn::to_file_ast(tree);
          if (file_tree) ++rewritten;
          const std::string saved = xlfn::add_xlfn_prefixes(file_tree ? file_tree->to_string() : tree.to_string());
          auto again = engine_formula::parser::parse(xlfn::strip_xlfn_prefixes(saved));
          ASSERT_TRUE(again.has_value()) << path << ": " << text << " saved as " << saved;
          EXPECT_EQ(dyn::from_file_ast(*again), tree) << path << ": " << text << " saved as " << saved;
          const Expr legacy = dyn::legacy_intersection(tree);
          EXPECT_EQ(dyn::legacy_intersection(legacy), legacy) << text;
          ++checked;
        } else if (in_f) {
          codec::xml::append_content(text, *e);
        }
      }
    }
  }
  EXPECT_GT(checked, 150u);
  (void)rewritten;
}

}  // namespace
