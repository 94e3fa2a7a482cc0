// Readers of files from outside: report and task files, registration and code files, workbooks,
// pictures, data packages and task packages. Every input is written to a file under a private
// root folder and read as the system reads it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/file_zip.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "fuzz_runner.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/task_reg_info.h"
#include "model/report/report.h"
#include "model/report/report_file_loader.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/picture.h"
#include "platform/xls/number_formats.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "platform/xls/xlsx_writer.h"
#include "platform/zip/zip_archive.h"
#include "reply_server.h"
#include "server/http/http_session.h"
#include "server/packages/data_package_format.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"
#include "server/packages/fake_task.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/task_package_maker.h"
#include "server/rp_server.h"
#include "server/server_records.h"

namespace tw::fuzz {
namespace {

// A private root for the path mapping ("c:\..." lands below it), made once per process.
const std::string& Root() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string* root = [] {
    // mkdtemp replaces the six X characters in place, so it needs a writable string and not a
    // literal.
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/tw_fuzz_XXXXXX";
    auto* made = new std::string(mkdtemp(tmpl.data()));
    // Paths such as "c:\\r\\R.rpf" land in the private folder only after this call. Each target
    // therefore calls Root(), directly or through Local(), before it hands out a "c:\\" path.
    text::SetRootFolder(*made);
    // Questions a reader asks are answered at once: no dialog waits for a user.
    win::SetAnswerProvider([](win::Question&) { return win::IDYES; });
    // Registered inside the initialiser but run at process exit, when root is already set, so the
    // nested call of Root() just returns the path.
    std::atexit([] { std::filesystem::remove_all(Root()); });
    return made;
  }();
  return *root;
}

// The local path of "c:\\" + relative (the mapping puts drive c under the root as "c").
std::string Local(const std::string& relative) { return Root() + "/c/" + relative; }

// Parent folders are made on demand, so a target can name a new one freely. Truncation keeps the
// tail of a longer earlier input out of this one, and the temporary stream closes at the end of
// its statement, so the bytes are in the file before a reader opens it.
void WriteLocal(const std::string& relative, const std::string& bytes) {
  std::filesystem::path p = Local(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> Fixtures(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(ReadFile(FixturePath(n)));
  return out;
}

// Zip containers: mostly one inner entry is mutated and the archive written again, so that the
// inner texts are reached; the raw bytes are mutated by the runner the other times.
std::string MutateZipEntry(const std::string& archive, uint64_t& random) {
  // Called for its effect alone: the ZipWriter below writes to a "c:\\" path, which needs the
  // mapping in place.
  Root();
  std::vector<std::pair<std::string, std::string>> entries;
  try {
    // The archive is opened from memory. Folder entries are skipped, so the rewritten archive
    // holds file entries alone.
    zipfile::ZipReader reader(zipfile::ZipReader::FromBytes{}, archive, "seed");
    for (int i = 0; i < reader.Count(); ++i)
      if (!reader.IsFolder(i)) entries.push_back({reader.Name(i), reader.Read(i)});
  } catch (const std::exception&) {
    // An archive that does not open, or has an entry that cannot be read, is mutated as plain
    // bytes; entries collected up to then are dropped.
    return MutateBytes(archive, {archive}, random);
  }
  // An archive without files goes back unchanged; the remainder below would otherwise divide by
  // zero.
  if (entries.empty()) return archive;
  // One entry is changed per call and the others are written back as read. With 5 entries and a
  // random number of 12, the entry at index 2 is taken; the reference makes the change land in the
  // vector that is written out.
  auto& victim = entries[NextRandom(random) % entries.size()];
  victim.second = MutateBytes(victim.second, {victim.second}, random);
  {
    // The block ends the writer's life before the file is read back. The same file name serves
    // each call, so the result has to be read before the next mutation.
    zipfile::ZipWriter writer("c:\\fuzz\\mutated.zip");
    for (auto& [name, bytes] : entries) writer.AddBytes(name, bytes);
    writer.Close();
  }
  return ReadFile(Local("fuzz/mutated.zip"));
}

// ---- report files ---------------------------------------------------------------------------

const std::vector<std::string> kReportFiles = {
    "road/_Reports/JB.rpf", "road/_Reports/BB.rpf", "road/_Reports/XXB.rpf",
    "road/_Reports/SHMX.rpf", "reports/r1.rpf", "reports/built.rpf", "reports/model_r1.rpf"};

// Core and VCL exceptions are the refusals this reader may give; whatever else escapes reaches the
// runner as a fault. The loaded report is freed at the end of the try block, so its destructor is
// exercised on mutated content too.
Register report({"report", [] { return Fixtures(kReportFiles); },
                 [](const std::string& s) {
                   Root();
                   WriteLocal("r/R.rpf", s);
                   model::TReportLoader loader(nullptr);
                   try {
                     std::unique_ptr<model::TReport> r = loader.Load("c:\\r\\R.rpf");
                   } catch (const core::Exception&) {
                   } catch (const vcl::Exception&) {
                   }
                 }});

// ---- task files: a copy of the road task with its task file (or a report) replaced ----------

void CopyFixtureTask() {
  // The folder is copied for the first input only; later inputs just overwrite the task file in
  // it. The flag is set after the copy, so a copy that throws is not taken for a finished one.
  static bool done = false;
  if (done) return;
  Root();
  std::filesystem::create_directories(Local("task"));
  std::filesystem::copy(FixturePath("road"), Local("task"),
                        std::filesystem::copy_options::recursive);
  done = true;
}

// The copy has to come before the write: the other way round, the recursive copy would meet an
// existing Task.TSK and, having no overwrite option, throw. The second seed comes from another
// task but is loaded among the road task's reports.
Register task({"task", [] { return Fixtures({"road/Task.TSK", "task29/Task.TSK"}); },
               [](const std::string& s) {
                 CopyFixtureTask();
                 WriteLocal("task/Task.TSK", s);
                 model::TTask t;
                 try {
                   t.LoadFromFolder("c:\\task", nullptr, true, true);
                 } catch (const core::Exception&) {
                 } catch (const vcl::Exception&) {  // a report file the task names is missing
                 }
               }});

// The same bytes go into both files, so each seed is read by the parser meant for it and by the
// other one as well. The registration file is loaded into info before the user file, and both fill
// the same object.
Register userInfo({"userinfo",
                   [] { return Fixtures({"road/task.userinfo", "road/task.reginfo"}); },
                   [](const std::string& s) {
                     Root();
                     WriteLocal("u/task.userinfo", s);
                     WriteLocal("u/task.reginfo", s);
                     try {
                       model::ReadUserInfoFile("c:\\u\\task.userinfo");
                       model::TRpTaskRegInfo info;
                       info.LoadRegFile("c:\\u\\task.reginfo");
                       info.LoadUserFile("c:\\u\\task.userinfo");
                     } catch (const core::Exception&) {
                     }
                   }});

// ---- code dictionary files ------------------------------------------------------------------

Register codes({"codes",
                [] {
                  return std::vector<std::string>{
                      "2\t2\r\n1201\t\xba\xcd\xc6\xbd\r\n11\t\xb1\xb1\r\n12\tT\r\n1101\tD\r\n",
                      "A\tfarm\r\n\tA01\tgrow\r\n\t\tA011\tx\r\nB\tmine\r\n",
                      "1\r\nZ\tnot used\r\n", "3\t1\t2\r\n1\ta\tb\tc\r\n101\tx\r\n10101\ty\r\n",
                      "name=UNITS;style=new\r\nnote=x\r\nname=..\\up\r\nname=FLATS\r\n",
                      "code.topcodehzexp=top(@rpt)\r\ncode.allowServerCodeCache=false\r\n"};
                },
                [](const std::string& s) {
                  Root();
                  WriteLocal("c/X.COD", s);
                  // The bytes do not say which layout they are in, so each input is loaded both
                  // ways. A new TCode per pass keeps the rows of the first load out of the second,
                  // and a refusal of one layout does not stop the other.
                  for (bool indented : {false, true}) {
                    model::TCode code;
                    try {
                      code.LoadFromFile("c:\\c\\X.COD", indented);
                      // The limit keeps an input with very many short rows from using up the time
                      // limit in this loop, since each row costs several lookups.
                      for (int i = 0; i < code.count() && i < 2000; ++i) {
                        // The code's text is fetched once so that the lookups by text below run on
                        // a code the table really holds, beside those by index.
                        std::string c = code.getCode(i);
                        code.GetCodeTextByindex(i, 1);
                        code.getParent(i);
                        code.getFirstChild(i);
                        code.getNextSilbing(i);
                        code.IsLeafIndex(i);
                        code.getCodeParent(c);
                        code.FindCodeIndex(c);
                      }
                      // Runs from 0 to one past Level(), so both edges are asked for: with a
                      // Level() of 3 the calls go from 0 to 4.
                      for (int l = 0; l <= code.Level() + 1; ++l) code.getLevelLen(l);
                    } catch (const core::Exception&) {
                    }
                  }
                  // The same text as a folder's options file and list of server groups.
                  WriteLocal("c/X.CO$", s);
                  WriteLocal("c/server.DCD", s);
                  model::TCodeDictionary dictionary;
                  try {
                    // By now the folder holds X.COD, X.CO$ and server.DCD, all three with the
                    // bytes of this input. The files have to be written before this call, which
                    // reads the folder.
                    dictionary.LoadFolder("c:\\c");
                    for (int i = 0; i < dictionary.count() && i < 100; ++i) {
                      dictionary.GetName(i);
                      dictionary.HasServerGroupFile(dictionary.GetName(i));
                    }
                  } catch (const core::Exception&) {
                  }
                }});

// ---- workbooks ------------------------------------------------------------------------------

// Reads a workbook file of these bytes and the texts of its first cells.
void ReadEveryCell(const std::string& bytes, const char* local, const char* path) {
  // The two path arguments must name the same file: local is relative to drive c for writing, path
  // is the form the reader takes, as "x/in.xls" and "c:\\x\\in.xls".
  WriteLocal(local, bytes);
  try {
    xls::Workbook book = xls::ReadWorkbook(path);
    for (int i = 0; i < book.SheetCount(); ++i) {
      const xls::Sheet& sheet = book.GetSheet(i);
      // A sheet may claim far more rows and columns than it has bytes for. The limits hold the
      // walk to 100 x 100, so at most 10000 cells per sheet.
      for (int r = 0; r < sheet.RowCount() && r < 100; ++r)
        for (int c = 0; c < sheet.ColCount() && c < 100; ++c) sheet.TextAt(r, c);
    }
  } catch (const xls::WorkbookError&) {
  }
}

Register xlsx({"xlsx",
               [] {
                 // The seed comes from the system's own writer and carries a font, a format, row
                 // and column sizes, a merge and a second sheet, so that mutations have more than
                 // plain cells to hit. Root() has to come before ForceDir and WriteXlsx, which
                 // take "c:\\" paths.
                 Root();
                 xls::Workbook book;
                 xls::Sheet& sheet = book.AddSheet("S1");
                 xls::Font bold;
                 bold.bold = true;
                 xls::CellFormat format;
                 format.font = book.AddFont(bold);
                 int f = book.AddFormat(format);
                 sheet.SetText(0, 0, "\xd6\xd0\xce\xc4", f);
                 sheet.SetNumber(1, 1, 42.5);
                 sheet.SetText(2, 0, "x");
                 sheet.SetRowHeight(1, 400);
                 sheet.SetColWidth(2, 3000);
                 sheet.AddMerge({0, 0, 0, 2});
                 book.AddSheet("S2").SetNumber(3, 3, -1);
                 core::ForceDir("c:\\x");
                 xls::WriteXlsx(book, "c:\\x\\seed.xlsx");
                 return std::vector<std::string>{ReadFile(Local("x/seed.xlsx"))};
               },
               [](const std::string& s) { ReadEveryCell(s, "x/in.xlsx", "c:\\x\\in.xlsx"); },
               MutateZipEntry});

// .xls files: the compound document and the BIFF8 records, mutated as bytes.
Register xls97({"xls", [] { return Fixtures({"workbooks/libreoffice.xls"}); },
                [](const std::string& s) { ReadEveryCell(s, "x/in.xls", "c:\\x\\in.xls"); }});

// Workbooks read under a small bound: whatever rows, columns and texts the input places, the
// room the sheets hold never passes what the reader counted against the bound.
void ReadWithinBound(const std::string& bytes, const char* local, const char* path) {
  // 65536 cells, counted over the whole workbook and not per sheet.
  constexpr size_t kBound = size_t{1} << 16;
  WriteLocal(local, bytes);
  try {
    // DetectFormat chooses the reader for the written file, and both readers get the same bound.
    const xls::Workbook book = xls::DetectFormat(path) == xls::FileFormat::kXls ? xls::ReadXls(path, kBound)
                                                                                  : xls::ReadXlsx(path, kBound);
    size_t held = 0;
    // Adds up the room set aside and not the cells filled, since a sparse sheet can take much room
    // for few values. Two sheets with room for 40000 cells each make 80000 and break the bound,
    // though neither does alone.
    for (int i = 0; i < book.SheetCount(); ++i) held += book.GetSheet(i).Reserved();
    // A logic_error is not a WorkbookError, so it passes the catch below and reaches the runner as
    // a fault. A reader that refuses the input with a WorkbookError has kept the rule.
    if (held > kBound) throw std::logic_error("sheets hold " + std::to_string(held) + " cells past the bound");
  } catch (const xls::WorkbookError&) {
  }
}

Register xlsxRoom({"xlsx-room",
                   [] {
                     return Fixtures({"workbooks/import/202412_openpyxl.xlsx", "workbooks/import/202412_xlsxwriter.xlsx",
                                      "workbooks/import/202412_libreoffice.xlsx"});
                   },
                   [](const std::string& s) { ReadWithinBound(s, "x/room.xlsx", "c:\\x\\room.xlsx"); },
                   MutateZipEntry});

Register xlsRoom({"xls-room", [] { return Fixtures({"workbooks/import/202412_libreoffice.xls"}); },
                  [](const std::string& s) { ReadWithinBound(s, "x/room.xls", "c:\\x\\room.xls"); }});

// Number formats as a workbook writes them, applied to text read from it: "value|format". Any
// format shows any number as a bounded text without a fault.
Register numberFormats({"number-formats",
                        [] {
                          return std::vector<std::string>{
                              "12.5|0.00", "1234.5|#,##0.00", "0.125|0.0%", "12|0000", "-3|0;(0);\"zero\"",
                              "12345|00.00E+00", "5|[Red]0.0;[Blue]-0.0", "7|\"\xb5\xda\"0\"\xc5\xfa\"",
                              "1e300|#,##0,,", "-0.4|0", "45500.5|yyyy-mm-dd hh:mm:ss", "3|[$\xa3\xa4-804]#,##0.00",
                              "2.5|# ?/?", "1|[>100]0;0.0", "9|_(* #,##0_)", "1e-300|0.000000000000000000000"};
                        },
                        [](const std::string& s) {
                          // The first bar splits the input, so later bars belong to the format:
                          // "12.5|0.00" gives the value 12.5 and the format "0.00". An input whose
                          // bar was mutated away is passed over.
                          const size_t bar = s.find('|');
                          if (bar == std::string::npos) return;
                          // strtod does not fail on odd text: it gives 0 where no number starts
                          // and infinity for one like 1e999, and it accepts "nan". Such values go
                          // on to the formatter as well.
                          const double value = std::strtod(s.substr(0, bar).c_str(), nullptr);
                          const std::string format = s.substr(bar + 1);
                          // There is no try block around this call, so an exception of whatever
                          // kind counts as a fault, just as the one thrown below for an overlong
                          // text does.
                          const std::string shown = xls::FormatNumber(value, format);
                          // The digits of a double, its shifts and the format's own texts, nothing more.
                          if (shown.size() > 4 * xls::kLongestNumberFormat + 400)
                            throw std::logic_error("a " + std::to_string(format.size()) + "-byte format shows " +
                                                   std::to_string(shown.size()) + " bytes");
                        }});

// ---- pictures -------------------------------------------------------------------------------

std::string Le32(uint32_t v) {
  // Each cast keeps the low 8 bits, lowest byte first: 54 becomes 36 00 00 00 in hex. The braces
  // build the string from a list of characters, so zero bytes are kept.
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
// The same with the highest byte first, as PNG stores its numbers: 13 becomes 00 00 00 0d.
std::string Be32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::vector<std::string> PictureSeeds() {
  std::vector<std::string> out;
  // 2 x 2 24-bit BMP with 3780 pixels per metre.
  std::string bmp = "BM" + Le32(14 + 40 + 16) + Le32(0) + Le32(54);
  // The 40-byte info header: size, width, height, then one plane and 24 bits in two 16-bit fields.
  // Those are given with an explicit length, because a plain literal would end at its first zero
  // byte.
  bmp += Le32(40) + Le32(2) + Le32(2) + std::string("\x01\x00\x18\x00", 4) + Le32(0) + Le32(16) +
         Le32(3780) + Le32(3780) + Le32(0) + Le32(0);
  // A row is 2 x 3 = 6 bytes, padded to a multiple of 4, so 8; two rows make the 16 bytes both
  // headers count.
  bmp += std::string(16, '\x7f');
  out.push_back(bmp);
  // PNG head with IHDR and pHYs chunks (no image data: the decoder refuses it, the resolution
  // reader does not need it).
  std::string png = "\x89PNG\r\n\x1a\n";
  // A chunk is length, type, data and checksum. The 13 counts the data alone: two 4-byte sizes and
  // the five single bytes after them.
  png += Be32(13) + "IHDR" + Be32(2) + Be32(2) + std::string("\x08\x02\x00\x00\x00", 5) + Be32(0);
  // Nine data bytes: two 4-byte densities and the unit byte, where 1 means per metre. 3780 per
  // metre times 0.0254 is about 96 dpi.
  png += Be32(9) + "pHYs" + Be32(3780) + Be32(3780) + std::string("\x01", 1) + Be32(0);
  png += Be32(0) + "IEND" + Be32(0xae426082);
  out.push_back(png);
  // JFIF head with a density of 96 dpi.
  std::string jpeg = std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x01\x00\x60\x00\x60\x00\x00", 20);
  // A quantisation table segment: its length 0x43 is 67, for the 2 length bytes, 1 table number
  // and 64 entries.
  jpeg += std::string("\xff\xdb\x00\x43\x00", 5) + std::string(64, '\x01');
  // A frame header for a 2 x 2 picture of one component, its length 0x0b covering the 11 bytes
  // from the length field on. The end marker follows directly, without scan data.
  jpeg += std::string("\xff\xc0\x00\x0b\x08\x00\x02\x00\x02\x01\x01\x11\x00\xff\xd9", 15);
  out.push_back(jpeg);
  // Little-endian TIFF with width, height and both resolutions (rationals).
  std::string tiff = "II*\0" + Le32(8);
  // One directory entry of 12 bytes: 2 for the tag, 2 for the type and 4 each for count and value,
  // all lowest byte first.
  auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return std::string{char(tag), char(tag >> 8), char(type), char(type >> 8)} + Le32(count) +
           Le32(value);
  };
  const uint32_t rationals = 8 + 2 + 5 * 12 + 4;
  tiff += std::string("\x05\x00", 2) + entry(256, 3, 1, 2) + entry(257, 3, 1, 2) +
          entry(282, 5, 1, rationals) + entry(283, 5, 1, rationals + 8) + entry(296, 3, 1, 2) +
          Le32(0);
  tiff += Le32(300) + Le32(1) + Le32(300) + Le32(1);
  out.push_back(tiff);
  // An icon directory of one 1 x 1 32-bit image.
  std::string ico = std::string("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0", 14) + Le32(40 + 4 + 4) + Le32(22);
  // The height is 2 for a picture one pixel high, because an icon counts its colour rows and its
  // mask rows together. The 40 header bytes, 4 colour bytes and 4 mask bytes are the 48 the
  // directory announces.
  ico += Le32(40) + Le32(1) + Le32(2) + std::string("\x01\x00\x20\x00", 4) + Le32(0) + Le32(0) +
         Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0xff00ff00) + Le32(0);
  out.push_back(ico);
  return out;
}

// The resolution reader works on the raw bytes apart from the decoder, so it also sees pictures
// the decoder refuses. Nothing is caught here: both must turn bad input away without an exception.
// The picture is released each time so that memory does not grow over a long run.
Register picture({"picture", PictureSeeds, [](const std::string& s) {
                    double x = 0, y = 0;
                    win::PictureResolution(s, &x, &y);
                    win::Picture p = win::LoadPicture(s);
                    win::FreePicture(p);
                  }});

// ---- data packages: made from a fake task, read into another ------------------------------

const std::vector<model::TBbh> kUnits = {{"0101", "\xd2\xbb", "0", "01", 0},
                                         {"0102", "two", "0", "01", 0}};

std::vector<std::string> PackageSeeds() {
  Root();
  core::ForceDir("c:\\pk");
  std::vector<std::string> out;
  std::unique_ptr<server::testing::FakeTask> source =
      server::testing::MakeFixtureTask("c:\\src", true);
  // Form 0 is saved as .NDT with Zip off, form 1 as .NDT with Zip on, form 2 as .SDT with Zip off.
  for (int form = 0; form < 3; ++form) {
    const char* name = form == 2 ? "c:\\pk\\seed.SDT" : "c:\\pk\\seed.NDT";
    server::TRpMakeDataPackage maker;
    // The unique_ptr outside the loop keeps the fake task alive; each maker, with its reference to
    // it, is gone before the task is.
    maker.Task = core::Ref<model::ITask>(source.get());
    maker.Units = core::Ref<core::IIterator>(new server::testing::FakeUnits(kUnits));
    maker.Zip = form == 1;
    maker.SaveToFile(name);
    // Read back within the pass, because forms 0 and 1 use the same file name.
    out.push_back(core::file2str(name));
  }
  return out;
}

void LoadPackage(const std::string& s, const char* name) {
  WriteLocal(std::string("pk/") + name, s);
  // A new target per input, so that a package is not loaded into a task object an earlier one has
  // changed. It is declared before the loader, so it is destroyed after it.
  std::unique_ptr<server::testing::FakeTask> target =
      server::testing::MakeFixtureTask("c:\\dst", false);
  server::TRpLoadDataPackage loader;
  loader.Task = core::Ref<model::ITask>(target.get());
  try {
    loader.LoadFromFile(std::string("c:\\pk\\") + name);
  } catch (const core::Exception&) {
  }
}

Register dataPackage({"datapackage", PackageSeeds, [](const std::string& s) {
                        // The compressed form is a zlib stream of the same text.
                        bool zipped = s.size() > 2 && s[0] == '\x78';
                        // The extension follows the first byte, so a mutation that changes this
                        // byte sends the input in under the plain form's name.
                        LoadPackage(s, zipped ? "in.SDT" : "in.NDT");
                      },
                      [](const std::string& s, uint64_t& random) {
                        if (s.size() > 2 && s[0] == '\x78') {
                          std::string inner;
                          try {
                            // Bytes changed inside a compressed stream would mostly be stopped by
                            // zlib's own checks, so the text is inflated, mutated and deflated
                            // again to reach the package parser.
                            inner = server::InflatePackageBytes(s);
                          } catch (const core::Exception&) {
                            // A stream that does not inflate is still worth trying: its raw bytes
                            // are mutated, which exercises the refusal of broken streams.
                            return MutateBytes(s, {s}, random);
                          }
                          return server::DeflatePackageBytes(MutateBytes(inner, {inner}, random));
                        }
                        return MutateBytes(s, {s}, random);
                      }});

// ---- task packages into the local task cache ------------------------------------------------

Register taskCache({"taskcache",
                    [] {
                      Root();
                      // The package holds three files of the road task, keyed by their path within
                      // the task folder.
                      std::map<std::string, std::string> files;
                      for (const char* f : {"Task.TSK", "task.reginfo", "_Reports/JB.rpf"})
                        files[f] = ReadFile(FixturePath(std::string("road/") + f));
                      core::ForceDir("c:\\tp");
                      server::testing::MakeTaskPackage("c:\\tp\\seed.tpk",
                                                       "{11111111-2222-3333-4444-555555555555}",
                                                       "3", files);
                      return std::vector<std::string>{ReadFile(Local("tp/seed.tpk"))};
                    },
                    [](const std::string& s) {
                      // The write comes first: it sets up the private root through Local(), on
                      // which the cache folder and the package path both depend.
                      WriteLocal("tp/in.tpk", s);
                      server::TLocalTaskCache cache;
                      cache.SetRoot("c:\\cache");
                      std::string folder;
                      try {
                        cache.InstallTaskPackage("c:\\tp\\in.tpk", "2024-01-01", &folder);
                        // Run only when the install did not throw. The name is a copy made before
                        // the call, so folder can be handed over for writing at the same time.
                        cache.HasTask(std::filesystem::path(folder).filename().string(), &folder);
                      } catch (const core::Exception&) {
                      } catch (const vcl::Exception&) {  // a cut archive: the stream read error
                      }
                    },
                    [](const std::string& s, uint64_t& random) {
                      // The own archive: the identity text, then one zlib stream.
                      const size_t idLength = std::string_view(core::kFileZipId).size();
                      std::string inner;
                      try {
                        // The min keeps substr within the string: an input shorter than the
                        // identity text gives an empty rest, where a larger start would throw
                        // std::out_of_range past the catch below.
                        inner = server::InflatePackageBytes(s.substr(std::min(idLength, s.size())));
                      } catch (const core::Exception&) {
                        return MutateBytes(s, {s}, random);
                      }
                      // The identity text is put back as it was and only the inflated content is
                      // changed, so that mutations get beyond the archive's opening bytes.
                      return s.substr(0, idLength) +
                             server::DeflatePackageBytes(MutateBytes(inner, {inner}, random));
                    }});

}  // namespace
}  // namespace tw::fuzz

namespace tw::fuzz {
namespace {

// ---- replies of the report server: a loopback HTTP server answers every request with the
// input, the client runs its operations on it ---------------------------------------------

std::vector<std::string> ReplySeeds() {
  // Payloads of several operations, two failure replies, a compressed payload and a page without
  // any reply blocks. Each is given to all the operations of the target, so a parser also meets
  // replies meant for another one.
  std::vector<std::string> bodies = {
      ServerReply("OK", "taskid=T1\r\ngroupname=\r\nid=u1\r\ntp=0\r\ncurbbhid=0101\r\n"
                        "curbbhtype=0\r\ntitle=t\r\nname=\xd2\xbb\r\ndepartment=d\r\n"),
      ServerReply("OK", "<task>\r\nid=T1\r\nguid={G}\r\nmajorVersion=3\r\ncaption=\xd4\xc2\r\n"
                        "BbqType=2\r\noutofdate=true\r\n</task>\r\n<task>\r\nid=T2\r\n</task>\r\n"),
      ServerReply("FAIL", "") + "<message>\r\nno\r\n</message>\r\n",
      "<result>\r\nFAIL\r\n</result>\r\n<message>\r\n\xd3\xc3\xbb\xa7\r\n</message>\r\n"
      "<exception>\r\nat x\r\n</exception>\r\n",
      ServerReply("OK", "<permissionTable>\r\nJB\t1\r\nBB\t0\r\n</permissionTable>\r\n"),
      ServerReply("OK", "0101\t\xd2\xbb\t0\t01\t1\r\n0102\ttwo\t0\t01\t0\r\n"),
      ServerReply("OK", "A1=1\r\nB1=\xd6\xd0\r\n\r\nC1=\r\n"),
      ServerReply("OK", server::DeflatePackageBytes("1\t2\r\n11\ta\r\n1101\tb\r\n"),
                  "format=zip"),
      "<HTML><body>error</body></HTML>"};
  std::vector<std::string> out;
  // The seeds are whole HTTP answers, since the loopback server sends its reply unchanged;
  // MutateReplyBody finds the body again behind the blank line.
  for (const std::string& b : bodies) out.push_back(HttpReply(b));
  return out;
}

template <typename F>
void Quietly(F&& f) {
  // A refusal ends only the one operation, so the next still runs on the same reply. Other
  // exceptions pass through to the runner.
  try {
    f();
  } catch (const core::Exception&) {
  }
}

Register serverReply(
    {"serverreply", ReplySeeds,
     [](const std::string& s) {
       Root();
       // Set before the client makes its first request; otherwise it would be answered with the
       // reply of the previous input.
       ReplyServer::Get().SetReply(s);
       server::TRpServer rp;
       // One client object runs all the operations in turn, so whatever it keeps from a mangled
       // login is there for the later calls. Logging out therefore comes last.
       rp.SetServerUrl(ReplyServer::Get().Url());
       rp.Session().SetTimeout(3000);
       Quietly([&] { rp.Login("T1", "u1", "pw", true, "0"); });
       Quietly([&] { rp.GetLoginInfo("", "", "", "", false); });
       // Shared by the next two calls, so GetTaskInfo may have to fill an object that ListTask has
       // already written to.
       server::TServerTaskInfo info;
       Quietly([&] { rp.ListTask("u1", "pw", "", "", false, "", &info); });
       Quietly([&] { rp.GetTaskInfo("T1", "", "u1", "pw", &info); });
       Quietly([&] { rp.DownloadTask("T1", "", "", "c:\\dl\\task.tpk"); });
       Quietly([&] { rp.ListPermissionForBbh("T1", "2024", "0101", "0", "", true); });
       Quietly([&] { rp.HasBbhData("T1", "2024", "0101", "0", ""); });
       server::TAccessBbhInfos units;
       Quietly([&] { rp.ListBbhOfUser("", "T1", &units); });
       std::vector<std::string> values;
       Quietly([&] { rp.ListCellValue("T1", "2024", {"A1", "B1"}, "u1", "0", &values); });
       Quietly([&] { rp.QuerySumChild("a=1"); });
       Quietly([&] { rp.Query("client/x.jsp?a=1", true); });
       Quietly([&] {
         rp.ListCodes("client/listcode.jsp", "u1", "pw", "", "REGION", true, "", true, true, true,
                      "c:\\dl\\codes.txt");
       });
       std::string status, payload, message;
       core::TStringMap request("\r\n", "=");
       Quietly([&] { rp.RequestToText("client/y.jsp", request, &status, &payload, &message); });
       Quietly([&] { rp.LoginOut(); });
     },
     MutateReplyBody});

}  // namespace
}  // namespace tw::fuzz
