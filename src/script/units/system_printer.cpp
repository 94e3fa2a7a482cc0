// TPrinter of the script unit "Rpsystem": the process's printer (platform/print) as scripts see
// it, with the lists it hands out, the canvas on its DC and the job state the printer layer
// does not keep (copies, aborted).
#include <memory>

#include "platform/print/printer.h"
#include "platform/scriptengine/errors.h"
#include "platform/vcl/string_list.h"
#include "platform/win/dialogs/common_dialogs.h"
#include "platform/win/text_draw.h"
#include "script/units/native_access.h"
#include "script/units/script_values.h"
#include "script/units/system_unit.h"
#include "script/units/unit_builders.h"
#include "ui/canvas.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// The printer behind every script TPrinter. Its canvas follows the printer's DC: the job's
// while printing, else the one that answers the current settings.
class TScriptPrinter {
 public:
  // Fetched anew on each call rather than kept as a pointer, so this class holds no printer state
  // of its own beyond the copies and the aborted flag.
  printing::TPrinter& Printer() { return printing::Printer(); }

  // The handles are compared first, so a canvas already on the current DC comes back untouched and
  // keeps the font resolution it has. Only a changed DC is bound anew, and then the resolution is
  // read again, since another printer may have a different one.
  ui::TCanvas& Canvas() {
    win::HDC dc = Printer().Handle();
    if (Canvas_.Handle() != dc) {
      Canvas_.SetHandle(dc);
      Canvas_.Font.PixelsPerInch = Printer().DpiY();  // point sizes at the printer's resolution
    }
    return Canvas_;
  }
  // Runs a change of the printer's DC with the canvas let go of the old one first.
  template <typename F>
  void Rebinding(F change) {
    // With the canvas on a null handle, the comparison in Canvas() fails for the new DC even if it
    // happens to carry the same handle value as the old one, so the resolution is refreshed too.
    // If the change throws, the canvas stays unbound until it is next asked for.
    Canvas_.SetHandle(nullptr);
    change();
    // During a job the canvas is bound at once, so a script that fetched it before BeginDoc draws
    // into the job without reading the property again. Outside a job the binding waits for the
    // next Canvas() call.
    if (Printer().Printing()) Canvas();
  }

  // Refills one shared list, so a list handed out earlier shows the new contents and loses
  // whatever a script added to it. Fonts() has a list of its own, so a script can hold both at the
  // same time.
  vcl::TStringList& Lines(const std::vector<std::string>& items) {
    Lines_.Clear();
    for (const std::string& item : items) Lines_.Add(item);
    return Lines_;
  }
  vcl::TStringList& Fonts() {
    Fonts_.Clear();
    for (const std::string& family : win::FontFamilies()) Fonts_.Add(family);
    return Fonts_;
  }

  int Copies = 1;  // kept for the script: the printer layer's jobs carry one copy
  // Stays true after an abort until the next BeginDoc succeeds; EndDoc does not touch it.
  bool Aborted = false;

 private:
  ui::TCanvas Canvas_;
  vcl::TStringList Lines_;
  vcl::TStringList Fonts_;
};

// Like the printer it stands for, it stays until the process ends.
TScriptPrinter& ScriptPrinter() {
  // Created on the first call and never deleted, so the addresses handed to scripts, of the
  // printer, its canvas and its lists, stay valid and no destructor runs at exit.
  static TScriptPrinter* printer = new TScriptPrinter;
  return *printer;
}

TScriptPrinter& Self(const CallContext& call) { return SelfNative<TScriptPrinter>(call); }

}  // namespace

// The handlers capture nothing and find their object through Self(call), so they can outlive this
// function. The helper lambda holds cls by reference and is used only while registering.
void AddPrinterClass(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TPrinter");
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("procedure Refresh;", [](CallContext& c) { Self(c).Printer().Refresh(); });
  method("procedure NewPage;", [](CallContext& c) { Self(c).Printer().NewPage(); });
  // The job's DC ends here, so the canvas must have left it before EndDoc runs.
  method("procedure EndDoc;", [](CallContext& c) {
    TScriptPrinter& p = Self(c);
    p.Rebinding([&] { p.Printer().EndDoc(); });
  });
  method("procedure BeginDoc;", [](CallContext& c) {
    TScriptPrinter& p = Self(c);
    p.Rebinding([&] { p.Printer().BeginDoc(); });
    // Cleared only once BeginDoc has returned; if it throws, the flag of the previous job remains.
    p.Aborted = false;
  });
  method("procedure Abort;", [](CallContext& c) {
    TScriptPrinter& p = Self(c);
    p.Rebinding([&] { p.Printer().Abort(); });
    p.Aborted = true;
  });
  // Opens the setup dialog preset with the current printer and copies, and takes both back only
  // when the user confirms. Cancelling changes nothing and gives the script false.
  method("function showPrinterDlg:boolean;", [](CallContext& c) {
    TScriptPrinter& p = Self(c);
    win::PRINTDLG dialog;
    dialog.Flags = win::PD_PRINTSETUP;
    dialog.nCopies = static_cast<win::WORD>(p.Copies);
    const std::string current = p.Printer().PrinterName();
    // copy() writes no terminating zero, so the limit leaves the last byte of the field alone; a
    // longer name is cut there.
    current.copy(dialog.szPrinterName, sizeof dialog.szPrinterName - 1);
    const bool confirmed = win::PrintDlg(&dialog);
    if (confirmed) {
      const std::vector<std::string>& names = p.Printer().Printers();
      // The dialog answers with a name while the printer layer selects by position, so the name is
      // looked up in the list. Without an equal entry the selection stays as it was, yet the
      // copies are still taken and the result is still true.
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == dialog.szPrinterName)
          p.Rebinding([&] { p.Printer().SetPrinterIndex(static_cast<int>(i)); });
      p.Copies = dialog.nCopies;
    }
    c.SetResult(confirmed);
  });
  // Each property holds just the names of its accessors, which are the methods registered below;
  // renaming one means changing both texts. A property without a write part has no setter.
  for (const char* decl : {
           "property Title: string read GetTitle write SetTitle;",
           "property Printers: TStrings read GetPrinters;",
           "property Printing: Boolean read GetPrinting;",
           "property PrinterIndex: Integer read GetPrinterIndex write SetPrinterIndex;",
           "property PageNumber: Integer read GetPageNumber;",
           "property PageWidth: Integer read GetPageWidth;",
           "property PageHeight: Integer read GetPageHeight;",
           "property Orientation: TPrinterOrientation read GetOrientation write SetOrientation;",
           "property Fonts: TStrings read GetFonts;",
           "property Copies: Integer read GetNumCopies write SetNumCopies;",
           "property Canvas: TCanvas read GetCanvas;",
           "property Aborted: Boolean read GetAborted;"})
    AddScriptProperty(cls, decl);
  method("procedure SetTitle(value :string);", [](CallContext& c) { Self(c).Printer().Title = c.ParamStr("value"); });
  method("function GetTitle:string;", [](CallContext& c) { c.SetResult(Self(c).Printer().Title); });
  method("function GetPrinters:TStrings;", [](CallContext& c) {
    TScriptPrinter& p = Self(c);
    c.SetResult(NewExternalObjectValue(c, &p.Lines(p.Printer().Printers()), "TStringList"));
  });
  method("function GetPrinting:Boolean;", [](CallContext& c) { c.SetResult(Self(c).Printer().Printing()); });
  method("procedure SetPrinterIndex(value :Integer);", [](CallContext& c) {
    TScriptPrinter& p = Self(c);
    p.Rebinding([&] { p.Printer().SetPrinterIndex(static_cast<int>(c.ParamInt("value"))); });
  });
  method("function GetPrinterIndex:Integer;", [](CallContext& c) { c.SetResult(Self(c).Printer().PrinterIndex()); });
  method("function GetPageNumber:Integer;", [](CallContext& c) { c.SetResult(Self(c).Printer().PageNumber()); });
  method("function GetPageWidth:Integer;", [](CallContext& c) { c.SetResult(Self(c).Printer().PageWidth()); });
  method("function GetPageHeight:Integer;", [](CallContext& c) { c.SetResult(Self(c).Printer().PageHeight()); });
  // The value is the ordinal in the script's enumeration: 1 is poLandscape, and every other number
  // falls back to portrait. Changing the orientation may change the DC, hence the rebinding.
  method("procedure SetOrientation(value :TPrinterOrientation);", [](CallContext& c) {
    TScriptPrinter& p = Self(c);
    const auto orientation = c.ParamInt("value") == 1 ? printing::TPrinterOrientation::poLandscape
                                                      : printing::TPrinterOrientation::poPortrait;
    p.Rebinding([&] { p.Printer().SetOrientation(orientation); });
  });
  // The native ordinal goes out unchanged, so the native enumeration must keep the script's order:
  // poPortrait 0, poLandscape 1.
  method("function GetOrientation:TPrinterOrientation;", [](CallContext& c) {
    c.SetResult(static_cast<int>(Self(c).Printer().Orientation()));
  });
  method("function GetFonts:TStrings;", [](CallContext& c) {
    c.SetResult(NewExternalObjectValue(c, &Self(c).Fonts(), "TStringList"));
  });
  // Besides answering GetNumCopies, this number is what showPrinterDlg presets in its dialog.
  method("procedure SetNumCopies(value :Integer);", [](CallContext& c) { Self(c).Copies = static_cast<int>(c.ParamInt("value")); });
  method("function GetNumCopies:Integer;", [](CallContext& c) { c.SetResult(Self(c).Copies); });
  method("function GetCanvas:TCanvas;", [](CallContext& c) {
    c.SetResult(NewExternalObjectValue(c, &Self(c).Canvas(), "TCanvas"));
  });
  method("function GetAborted:Boolean;", [](CallContext& c) { c.SetResult(Self(c).Aborted); });
}

// Each call wraps the same object, so the copies and the aborted flag are shared by all scripts in
// the process.
void AddPrinterFunction(se::Unit& unit) {
  AddScriptFunction(unit, "function Printer: TPrinter;", [](CallContext& c) {
    c.SetResult(NewExternalObjectValue(c, &ScriptPrinter(), "TPrinter"));
  });
}

}  // namespace tw::script
