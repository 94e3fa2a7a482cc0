// Readers of texts held in memory: key=value and tag markup readers, formulas (source and
// compiled), the OD offsets, task scripts, lock documents and registration texts.
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/text_loader.h"
#include "formula/calc_exp.h"
#include "formula/calc_provider.h"
#include "formula/data_rec.h"
#include "formula/od_calculator.h"
#include "formula/zz2hz.h"
#include "fuzz_runner.h"
#include "model/defs/lock_info.h"
#include "model/defs/lock_parser.h"
#include "model/defs/task_reg_info.h"
#include "platform/scriptengine/program.h"
#include "test_provider.h"

namespace tw::fuzz {
namespace {

// Cuts text at each sep and drops empty pieces: "a\n\nb" cut at "\n" gives "a" and "b". sep must
// not be empty, since at moves on by end plus its length and would stand still on an empty one.
std::vector<std::string> SplitSeeds(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  size_t at = 0;
  // Lets at equal text.size(), which happens after a trailing separator. That round finds nothing,
  // takes end as the size, adds no piece and pushes at past the size, which ends the loop.
  while (at <= text.size()) {
    size_t end = text.find(sep, at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + sep.size();
  }
  return out;
}

const std::vector<std::string> kReportFiles = {
    "road/_Reports/JB.rpf", "road/_Reports/BB.rpf", "road/_Reports/XXB.rpf",
    "road/_Reports/SHMX.rpf", "reports/r1.rpf", "reports/built.rpf"};

std::vector<std::string> FixtureFiles(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(ReadFile(FixturePath(n)));
  return out;
}

// The values of one attribute ("zz=", "hz=") in the report fixtures, unescaped.
std::vector<std::string> ReportAttrValues(const std::string& attr) {
  // Works by plain substring search, not by parsing tags, so attr must carry its "=" and also
  // matches at the end of a longer attribute name.
  std::vector<std::string> out;
  for (const std::string& file : FixtureFiles(kReportFiles)) {
    size_t at = 0;
    while ((at = file.find(attr, at)) != std::string::npos) {
      // Steps over the name to the first byte of the value. The next search starts from here and
      // not from the value's end, so each round moves forward by at least attr.size().
      at += attr.size();
      // A value runs to the first space, semicolon or line end, so "zz=A1+B1 hz=..." gives
      // "A1+B1". With none of these left it runs to the end of the file.
      size_t end = file.find_first_of(" ;\r\n", at);
      if (end == std::string::npos) end = file.size();
      std::string v = file.substr(at, end - at);
      // The empty test must come first because front() on an empty string is undefined. Quotes
      // come off before the escapes are resolved.
      if (!v.empty() && v.front() == '"') v = core::DequoteText(v, '"');
      out.push_back(core::UnescapeAttrValue(v));
    }
  }
  return out;
}

// Passes one input through the key=value readers in turn and drops their results. Nothing is
// compared or caught here, so a run shows trouble by a crash, a hang or an exception that leaves
// the lambda. The seeds mix registration texts, skin settings and a report, so that each reader
// meets its own shape and foreign ones.
Register keyValue({"keyvalue",
                   [] {
                     return FixtureFiles({"road/task.reginfo", "road/task.userinfo",
                                          "skins/blue/main.cfg", "skins/blue/menu.txt",
                                          "road/_Reports/JB.rpf"});
                   },
                   [](const std::string& s) {
                     std::string v;
                     core::loadValue(s, "name", &v);
                     core::KeyValueIndex index(s);
                     index.Load("caption", &v);
                     index.Value("ID");
                     core::KeyValueIndex attrs(s, " ", "=");
                     attrs.Value("zz");
                     int i = 0;
                     core::LoadIntValue(s, "version", &i);
                     long double f = 0;
                     core::LoadFltParam(s, "x", &f);
                     core::IntRect rect;
                     core::LoadRectValue(s, "Margin", &rect);
                     core::GetSepValue(s, "a", " |=");
                     core::GetParam(s, "left");
                     // ExtractValue and setValue edit their text in place, and s is const, so they
                     // get a copy.
                     std::string copy = s;
                     core::ExtractValue(&copy, "name");
                     // The new value is the first 40 bytes of the input itself, so it may hold the
                     // very separators and quotes the writer has to cope with.
                     core::setValue(&copy, "name", s.substr(0, 40));
                     size_t cursor = 0;
                     // The reader reports the end of the text by setting cursor to npos. The cap
                     // of 100000 rounds ends the loop even if an input keeps the cursor from
                     // getting there. The two loops below follow the same pattern and need cursor
                     // set back to 0 first, or they would not run at all.
                     for (int n = 0; cursor != std::string::npos && n < 100000; ++n)
                       core::NextQuotedField(s, &cursor, ',', '"');
                     cursor = 0;
                     for (int n = 0; cursor != std::string::npos && n < 100000; ++n)
                       core::NextField(s, &cursor, ';', s.size());
                     cursor = 0;
                     for (int n = 0; cursor != std::string::npos && n < 100000; ++n)
                       core::NextRecordText(s, &cursor, ',', '\n');
                     std::vector<std::string> parts;
                     core::SplitToArray(&parts, s, ";");
                     std::vector<int> ints;
                     // Just the first 4000 bytes are split into integers, which bounds the work on
                     // a long input; a shorter one is taken whole.
                     core::SplitToIntArray(&ints, s.substr(0, 4000), ";");
                     core::DequoteText(s, '"');
                     core::UnescapeAttrValue(s);
                   }});

// Feeds the markup reader line by line. Lines are cut at "\n" alone, so a "\r" stays at the end of
// its line, and empty lines are passed on too, unlike in SplitSeeds.
Register tagMarkup({"tagmarkup", [] { return FixtureFiles(kReportFiles); },
                    [](const std::string& s) {
                      size_t at = 0;
                      while (at < s.size()) {
                        size_t end = s.find('\n', at);
                        if (end == std::string::npos) end = s.size();
                        // A view into s, not a copy; it stays valid because s is not changed
                        // during the run.
                        std::string_view line(s.data() + at, end - at);
                        // Body and attribute readers see a line only after it has passed as a
                        // start tag. The two tests below the block get every line, tag or not.
                        if (core::TTextLoader::IsStartTag(line)) {
                          std::string body = core::TTextLoader::GetTagBody(line);
                          core::TTextLoader::MakeEndTag(line);
                          core::TTextLoader::GetAttr(body, "r", "0");
                          // Reads the same body a second way: GetAttr above takes the raw text,
                          // here the attributes are indexed first and looked up in the index.
                          core::KeyValueIndex idx = core::TTextLoader::IndexAttrs(body);
                          core::TTextLoader::GetAttr(idx, "zz", "");
                        }
                        core::TTextLoader::IsEmptyTag(line);
                        core::TTextLoader::IsTag(line, "<cl>");
                        at = end + 1;
                      }
                    }});

// Cells of every type for the evaluator, areas for the aggregates.
struct FuzzProvider : engine::testing::TestProvider {
  FuzzProvider() {
    SetInt("A1", 7);
    SetNumber("B1", 2.5L);
    SetText("C1", "x,1");
    SetBool("D1", true);
    SetText("A2", "2024-03-05");
    // The area lists its cells by hand: an integer, a fraction and a date held as text, so an
    // aggregate over A1:B2 meets mixed types. B2 is left out of the list and has no value set
    // here.
    areas["A1:B2"] = {"A1", "B1", "A2"};
  }
};

// Stands in for a report when formulas are converted: it accepts any cell name and needs no report
// loaded.
class AnyChecker : public engine::Izz2hzCheck {
 public:
  char CheckCellRef(const std::string& cell, const std::string&) override {
    // The first byte modulo 6 picks the answer, so a given cell gets the same one every time: "B1"
    // has 66 % 6 = 0 and gives 'I', "A1" has 65 % 6 = 5 and gives '*'. The cast keeps bytes above
    // 0x7F from becoming a negative index.
    return cell.empty() ? '*' : "INCDL*"[static_cast<unsigned char>(cell[0]) % 6];
  }
  void SetDefaultReport(const std::string&) override {}
  std::string GetDefaultReport() override { return std::string(); }
};

// One formula per line from the seed file, followed by the source formulas found in the report
// fixtures. TW_FUZZ_SEEDS has to be a string literal, as it is joined to the file name at compile
// time.
std::vector<std::string> FormulaSeeds() {
  std::vector<std::string> out =
      SplitSeeds(ReadFile(TW_FUZZ_SEEDS "/formulas.txt"), "\n");
  for (std::string& z : ReportAttrValues("zz=")) out.push_back(z);
  return out;
}

// Shared by the source and the compiled formula targets. Provider and calculator are built anew
// for each input, so no state carries over and a failing input can be replayed alone. The provider
// is declared first and so outlives the calculator that points to it.
void Evaluate(const std::string& compiled) {
  FuzzProvider provider;
  engine::TCalcExp calc;
  calc.Provider = &provider;
  try {
    // A core::Exception is the accepted way to refuse a formula; other exception types pass
    // through and end the run.
    calc.Evaluate(compiled);
  } catch (const core::Exception&) {
  }
}

// Takes source text through both stages: Convert turns it into the compiled form, and Evaluate
// then runs that form.
Register formula({"formula", FormulaSeeds, [](const std::string& s) {
                    AnyChecker checker;
                    engine::TZz2Hz zz;
                    zz.Checker = &checker;
                    std::string compiled;
                    try {
                      compiled = zz.Convert(s);
                    } catch (const core::Exception&) {
                      // A source that cannot be converted is an ordinary outcome, and there is
                      // nothing to evaluate.
                      return;
                    }
                    Evaluate(compiled);
                  }});

// Compiled formulas come from report files ("hz=") as they are.
Register compiled({"compiled",
                   [] {
                     std::vector<std::string> out = ReportAttrValues("hz=");
                     AnyChecker checker;
                     engine::TZz2Hz zz;
                     zz.Checker = &checker;
                     // Adds the converter's own output to the stored values, so the evaluator also
                     // starts from forms the reports do not hold. The try sits inside the loop, so
                     // a formula that fails to convert is skipped and the rest still become seeds.
                     for (const std::string& f : FormulaSeeds()) {
                       try {
                         out.push_back(zz.Convert(f));
                       } catch (const core::Exception&) {
                       }
                     }
                     return out;
                   },
                   Evaluate});

// One input carries both arguments, split at the first bar: "#2024-03-31#|m-1" becomes the value
// "#2024-03-31#" and the offsets "m-1". The seeds include dates whose shifted month or year lacks
// that day, such as 29 February plus one year.
Register odCalc({"od",
                 [] {
                   return std::vector<std::string>{
                       "#2024-03-31#|m-1", "2024--|y+1;m=2", "202401--|d=lastday",
                       "2024-1-|q+1，m-2", "#2024-02-29#|y+1", "20240315|x=3;d-40"};
                 },
                 [](const std::string& s) {
                   size_t bar = s.find('|');
                   std::string value = s.substr(0, bar);
                   // Without a bar the whole input is the value and the offsets are empty. The
                   // test is needed because npos + 1 wraps to 0 and would pass the whole input as
                   // offsets too.
                   std::string offsets = bar == std::string::npos ? "" : s.substr(bar + 1);
                   try {
                     engine::GetOdCalculator().Calc(value, offsets);
                   } catch (const core::Exception&) {
                   }
                 }});

Register script({"script",
                 [] {
                   // Scripts span many lines, so the seed file parts them by a line holding a lone
                   // form feed instead of by line ends.
                   std::vector<std::string> out =
                       SplitSeeds(ReadFile(TW_FUZZ_SEEDS "/scripts.txt"), "\n\f\n");
                   for (std::string f :
                        {"task_script/_script/proc/printpage.spt",
                         "task_script/_script/event/onOpenTask.spt",
                         "report_script/_script/event/onOpenTask.spt",
                         "report_script/_script/event/onPaintReport.spt",
                         "rptask_script/_script/event/onOpenTask.spt"})
                     out.push_back(ReadFile(FixturePath(f)));
                   return out;
                 },
                 [](const std::string& s) {
                   se::Engine engine;
                   // Answers each include with the same small procedure, so no file is read. That
                   // text includes nothing itself, so includes cannot nest without end.
                   engine.SetIncludeHandler([](const std::string&, std::string& text) {
                     text = "procedure Inc; begin end;";
                     return true;
                   });
                   // The script is compiled but not run. The engine is declared before the program
                   // and therefore destroyed after it.
                   std::unique_ptr<se::Program> program = engine.Compile(s);
                   program->messages();
                 }});

// Gives every input to two readers, the unit's key=value lock text and the operator markup,
// whichever form it has. The seeds cover both forms, with and without an XML declaration.
Register lockInfo({"lockinfo",
                   [] {
                     return std::vector<std::string>{
                         "<lockinfo>\r\n  <operator id=\"1\" name=\"\xd6\xd0\" lockall=\"0\">\r\n"
                         "    <R1 locked=\"1\" lcells=\"A1,B2\" unlcells=\"\"/>\r\n"
                         "    <JB locked=\"0\" lcells=\"\" unlcells=\"C3\"/>\r\n"
                         "  </operator>\r\n  <operator id=\"2\" name=\"b\" lockall=\"1\"/>\r\n"
                         "</lockinfo>\r\n",
                         "<?xml version=\"1.0\" encoding=\"GBK\"?><lockinfo><operator id=\"7\" "
                         "name=\"x\" lockall=\"0\"><BB locked=\"1\" lcells=\"A1\"/></operator>"
                         "</lockinfo>",
                         "lockbbh=1;r1.allcell=false;r1.cells=A1,B2;JB.allcell=true;BB.cells="};
                   },
                   [](const std::string& s) {
                     // The unit's own lock text ("lockbbh=1;r1.cells=A1,B2").
                     model::TBbhLockInfo unit;
                     // Set before SetText so that it is in place for whatever the unit does with
                     // the text. It names the same cells for every report, and A1, used below, is
                     // among them.
                     unit.SetAllCellsCallback([](const std::string&) { return "A1,B1"; });
                     unit.SetText(s);
                     for (int i = 0; i < unit.ReportCount(); ++i) {
                       // A copy of the name, so it does not depend on the report entry while
                       // UnlockCells changes the unit.
                       const std::string name = unit.ReportAt(i)->ReportName();
                       unit.IsCellLocked(name, "A1");
                       unit.UnlockCells(name, "A1");
                     }
                     unit.GetText();
                     // Covers the markup parser alone, which may refuse a text by exception. The
                     // unit above has no such allowance.
                     try {
                       model::TLockInfoTextParser parser(s);
                       for (int i = 0; i < parser.OperatorCount(); ++i) {
                         const model::TLockOperator* op = parser.OperatorAt(i);
                         for (int k = 0; k < op->taskLockInfo.Count(); ++k)
                           op->taskLockInfo.Item(k);
                         parser.FindOperator(op->id);
                       }
                     } catch (const core::Exception&) {
                     }
                   }});

// Parses a registration text and builds it again from the parsed data. Only the parse may fail
// with core::Exception; BuildRegText stands outside the try, so a text that was accepted must also
// be writable.
Register regText({"reginfo",
                  [] { return FixtureFiles({"road/task.reginfo", "task29/task.reginfo"}); },
                  [](const std::string& s) {
                    model::TRpTaskRegInfo info;
                    try {
                      info.ParseRegText(s);
                    } catch (const core::Exception&) {
                      return;
                    }
                    info.BuildRegText();
                  }});

}  // namespace
}  // namespace tw::fuzz
