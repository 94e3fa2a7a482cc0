// The functions and root-key constants of the script unit "Rpsystem". Each hands its arguments
// to the service of core or the platform that does the work; var parameters are written back.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "core/base64_stream.h"
#include "core/cell_code.h"
#include "core/chinese_number.h"
#include "core/file_funcs.h"
#include "core/file_times.h"
#include "core/folder_funcs.h"
#include "core/guid.h"
#include "core/key_value.h"
#include "core/md5.h"
#include "core/net_functions.h"
#include "core/number_text.h"
#include "core/process_functions.h"
#include "core/reg_functions.h"
#include "core/strfunc.h"
#include "core/system_functions.h"
#include "core/work_folders.h"
#include "platform/scriptengine/stdlib.h"
#include "platform/text/encoding.h"
#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"
#include "script/units/native_access.h"
#include "script/units/system_unit.h"
#include "script/units/unit_builders.h"
#include "ui/dialogs/shell_open.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// The helpers below find arguments by the names in the script declaration, so renaming a parameter
// in a table entry means changing the handler beside it as well.
std::string Str(const CallContext& call, const char* name) { return call.ParamStr(name); }
// Script integers are narrowed to int, so a value beyond 32 bits does not survive.
int Int(const CallContext& call, const char* name) { return static_cast<int>(call.ParamInt(name)); }
// Expects the parameter to be called RootKey, as it is in the registry declarations below. The
// script normally passes one of the HKEY constants added in AddSystemFunctions.
reg::HKEY Root(const CallContext& call) { return static_cast<reg::HKEY>(call.ParamInt("RootKey")); }
// Gives a reference to the list object the script passed, so lines added through it show up in the
// script's own list without any writing back.
vcl::TStringList& Lines(const CallContext& call, const char* name) {
  return RequiredParamNative<vcl::TStringList>(call, name);
}
// Adds behind what the list already holds. A script that wants just the new items has to clear its
// list beforehand.
void AppendAll(vcl::TStringList& list, const std::vector<std::string>& items) {
  for (const std::string& item : items) list.Add(item);
}

// Changes the letters a to z and leaves other bytes alone, whatever the locale: 'a' is 97 and
// becomes 65, 'A'.
std::string UpperAscii(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  return text;
}

// The folder part without its last separator; a drive's root keeps it ("C:\").
std::string ExtractFileDir(const std::string& fileName) {
  const std::string path = vcl::ExtractFilePath(fileName);
  const std::string dir = vcl::ExcludeTrailingPathDelimiter(path);
  return !dir.empty() && dir.back() == ':' ? path : dir;
}

// Opens documents and web addresses as the desktop opener does, after the user agrees; programs
// and scripts are never started, and nothing is reported either way.
void ShellExecute(const std::string& file) {
  // Despite its name this holds the upper-case form. It serves the prefix test alone; the text as
  // the script wrote it is what gets opened.
  const std::string lower = UpperAscii(file);
  if (lower.rfind("HTTP://", 0) == 0 || lower.rfind("HTTPS://", 0) == 0) {
    ui::ShellOpenUrl(file);
    return;
  }
  // Comes after the web test, so an address that happens to end like a program name is still
  // opened as an address. A runnable file simply ends the call, and the script gets no error.
  if (ui::IsRunnableFile(file)) return;
  ui::ShellOpenFile(file);
}

// Testing a name is reading it: one outside the task's folders needs the script's leave, and a
// refused one answers as a name that is not there.
bool MayLookAt(const std::string& name) { return reach::MayRead(text::LocalPath(name)); }
// The time of a file, 0 for one that is not there.
template <class Time>
double TimeOf(const std::string& name, Time time) {
  // The permission test comes first, so time is not called for a name the script may not read.
  // Refused and missing files both give 0, and the script cannot tell them apart.
  return MayLookAt(name) ? time(name) : 0;
}

void SleepFor(int milliseconds) {
  // Zero and negative waits return at once; a negative value would also make an invalid timespec.
  if (milliseconds <= 0) return;
  // Splits the wait into whole seconds and nanoseconds: 1500 becomes 1 second and 500 * 1000000 =
  // 500000000 nanoseconds. The remainder stays below 1000, so the nanosecond part stays below one
  // second, as nanosleep demands.
  timespec wait{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal can end nanosleep early. It then stores the time left in wait, so the loop sleeps for
  // the rest and does not start over.
  while (nanosleep(&wait, &wait) != 0) {
  }
}

using Handler = void (*)(CallContext&);

// One script function: its declaration and the code that runs it. The handlers are plain function
// pointers, so the lambdas in the tables must not capture anything; what they need comes from the
// call.
struct Declared {
  // Parsed as script source, so a spelling mistake here shows up when the unit is built and not
  // when this file is compiled.
  const char* decl;
  Handler handler;
};

// Before the root-key constants.
const Declared kFirst[] = {
    {"function  GetCellNameByRowCol(row,col:integer):String;",
     [](CallContext& c) { c.SetResult(core::GetCellNameByRowCol(Int(c, "row"), Int(c, "col"))); }},
    {"procedure GetRowColByCellName(const cellname: string; var row,col:integer);",
     [](CallContext& c) {
       // A name that is no cell gives -1 for both numbers, whatever the call may have stored
       // before failing.
       int row = -1, col = -1;
       if (!core::GetRowColByCellName(Str(c, "cellname"), &row, &col)) row = col = -1;
       c.SetParam("row", Value(row));
       // Keeps the pair consistent: when the row is -1, the column is reported as -1 too, even if
       // the name was accepted.
       c.SetParam("col", Value(row == -1 ? -1 : col));
     }},
    {"function  getTempPath():String;", [](CallContext& c) { c.SetResult(core::getTempPath()); }},
    {"function  getTempFileName():String;", [](CallContext& c) { c.SetResult(core::getTempFileName(".tmp")); }},
    {"procedure str2file(const s, fn :string);", [](CallContext& c) {
       core::str2file(Str(c, "s"), Str(c, "fn"));
     }},
    {"function  file2str(const fn :string):string;", [](CallContext& c) { c.SetResult(core::file2str(Str(c, "fn"))); }},
    {"procedure listDriver(drivers ,VolNames:TStrings );",
     [](CallContext& c) { core::listDriver(Lines(c, "drivers"), Lines(c, "VolNames")); }},
    {"function  DirectoryExists(const Name: string): Boolean;",
     [](CallContext& c) {
       const std::string name = Str(c, "Name");
       // The order matters: a name the script may not read answers false before the disk is asked.
       c.SetResult(MayLookAt(name) && core::DirectoryExists(name));
     }},
    {"function  FileExists(const FileName: string): Boolean;",
     [](CallContext& c) {
       const std::string name = Str(c, "FileName");
       c.SetResult(MayLookAt(name) && vcl::FileExists(name));
     }},
    {"procedure listFiles(const dir :String; strs:TStrings; const filter :String ;includeFile,includeDir:boolean; recur :boolean);",
     [](CallContext& c) {
       core::listFiles(Str(c, "dir"), Lines(c, "strs"), Str(c, "filter"), c.ParamBool("includeFile"),
                       c.ParamBool("includeDir"), c.ParamBool("recur"));
     }},
    {"function  GetApplicationPath :string;", [](CallContext& c) { c.SetResult(core::getExePath()); }},
    {"procedure ShellExecute(lpOperation, pFile, pParameters:string);",
     [](CallContext& c) { ShellExecute(Str(c, "pFile")); }},
    {"function  getExePath():String;", [](CallContext& c) { c.SetResult(core::getExePath()); }},
    {"function execmd(cmd:string):string;",
     [](CallContext& c) {
       // The temporary string lives until the end of this statement, so the view on it is valid
       // for the length of the call.
       c.SetResult(core::execmd(std::string_view(Str(c, "cmd"))));
     }},
    {"function StringReplace(const S, OldPattern, NewPattern: string; ReplaceAll, IgnoreCase :boolean): string;",
     [](CallContext& c) {
       c.SetResult(se::ReplaceText(Str(c, "S"), Str(c, "OldPattern"), Str(c, "NewPattern"), c.ParamBool("ReplaceAll"),
                                   c.ParamBool("IgnoreCase")));
     }},
    {"Procedure CutStrToList(Str,SubStr:String;StrList:TStrings);",
     [](CallContext& c) {
       // The pieces are gathered in a plain vector first because the core function knows nothing
       // of script lists; they are then added behind the list's present lines.
       std::vector<std::string> pieces;
       core::CutStrToList(Str(c, "Str"), Str(c, "SubStr"), &pieces);
       AppendAll(Lines(c, "StrList"), pieces);
     }},
    {"function strList2Str(StrList: TStrings; seperator: String): String;",
     [](CallContext& c) {
       const vcl::TStringList& list = Lines(c, "StrList");
       // The reverse of CutStrToList: the lines are copied into a vector, in list order, for the
       // core function to join.
       std::vector<std::string> items;
       for (int i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
       c.SetResult(core::strList2Str(items, Str(c, "seperator")));
     }},
    {"Function strCut(var s:string;const SubStr:String):string;",
     [](CallContext& c) {
       // s is a var parameter. The cut works on a local copy, and without the SetParam below the
       // script's variable would keep its old text.
       std::string s = Str(c, "s");
       c.SetResult(core::strCut(&s, Str(c, "SubStr")));
       c.SetParam("s", Value(s));
     }},
    {"procedure setStrLength(var s :String; l :integer; c :String);",
     [](CallContext& c) {
       std::string s = Str(c, "s");
       const std::string fill = Str(c, "c");
       // One byte is used for filling: a longer text counts by its first byte, so "ab" fills with
       // 'a', and an empty text means a space.
       core::setStrLength(&s, Int(c, "l"), fill.empty() ? ' ' : fill[0]);
       c.SetParam("s", Value(s));
     }},
    {"function strMatch(regex: String; s:String ):boolean;",
     [](CallContext& c) { c.SetResult(core::strMatch(Str(c, "regex"), Str(c, "s"))); }},
    {"function  isIntStr(const Str:String):Boolean;", [](CallContext& c) { c.SetResult(core::isIntStr(Str(c, "Str"))); }},
    {"function  isFltStr(const Str:String):Boolean;", [](CallContext& c) { c.SetResult(core::isFltStr(Str(c, "Str"))); }},
    {"function  ensureNotStartWith(const s,bwith:string):string;",
     [](CallContext& c) { c.SetResult(core::ensureNotStartWith(Str(c, "s"), Str(c, "bwith"))); }},
    {"function  ensureNotEndWith(const s,ewith:string):string;",
     [](CallContext& c) { c.SetResult(core::ensureNotEndWith(Str(c, "s"), Str(c, "ewith"))); }},
    {"function  ensureStartWith(const s,bwith:string):string;",
     [](CallContext& c) { c.SetResult(core::ensureStartWith(Str(c, "s"), Str(c, "bwith"))); }},
    {"function  ensureEndWith(const s,ewith:string):string;",
     [](CallContext& c) { c.SetResult(core::ensureEndWith(Str(c, "s"), Str(c, "ewith"))); }},
    {"function startWith(const s,swith:String):boolean;",
     [](CallContext& c) { c.SetResult(core::startWith(Str(c, "s"), Str(c, "swith"))); }},
    {"function endWith(const s,ewith:String):boolean;",
     [](CallContext& c) { c.SetResult(core::endWith(Str(c, "s"), Str(c, "ewith"))); }},
    {"function CharCount(const s :String; cf: string):Integer;",
     [](CallContext& c) {
       const std::string cf = Str(c, "cf");
       // An empty cf has no first byte to count, so the answer is -1, which a real count cannot
       // be. Of a longer cf only the first byte is counted.
       c.SetResult(cf.empty() ? -1 : core::CharCount(Str(c, "s"), cf[0]));
     }},
    {"procedure setValue(var s :String;const vname,v:String;const sep:string=#13#10; const equal :String='=');",
     [](CallContext& c) {
       // As with strCut, the text is changed in a copy and then written back; sep and equal fall
       // back to the defaults in the declaration when the script leaves them out.
       std::string s = Str(c, "s");
       core::setValue(&s, Str(c, "vname"), Str(c, "v"), Str(c, "sep"), Str(c, "equal"));
       c.SetParam("s", Value(s));
     }},
    {"function  loadValue(const s ,vname:String;var v:string; const sep:string=#13#10; const equal :String='='):boolean;",
     [](CallContext& c) {
       std::string v;
       const bool found = core::loadValue(Str(c, "s"), Str(c, "vname"), &v, Str(c, "sep"), Str(c, "equal"));
       // Written back only on success, so a script can put a default into v beforehand and find it
       // unchanged when the name is missing.
       if (found) c.SetParam("v", Value(v));
       c.SetResult(found);
     }},
    {"function  AnsiPos(const subStr,Str:String):integer;",
     [](CallContext& c) {
       const size_t at = core::FindSubStr(Str(c, "Str"), Str(c, "subStr"));
       // Script positions count from 1 and 0 means not found, so an offset of 2 becomes 3 and npos
       // becomes 0. The offset counts bytes, so a character of two bytes moves the position by
       // two.
       c.SetResult(at == std::string::npos ? 0 : static_cast<int>(at) + 1);
     }},
    {"function ExtractFileExt(const FileName: string): string;",
     [](CallContext& c) { c.SetResult(vcl::ExtractFileExt(Str(c, "FileName"))); }},
    {"function ExtractFileName(const FileName: string): string;",
     [](CallContext& c) { c.SetResult(vcl::ExtractFileName(Str(c, "FileName"))); }},
    {"function ExtractFileDir(const FileName: string): string;",
     [](CallContext& c) { c.SetResult(ExtractFileDir(Str(c, "FileName"))); }},
    {"function ExtractFilePath(const FileName: string): string;",
     [](CallContext& c) { c.SetResult(vcl::ExtractFilePath(Str(c, "FileName"))); }},
    {"function compareFileExt(const fn,ext :STring):boolean;",
     [](CallContext& c) { c.SetResult(core::endWith(UpperAscii(Str(c, "fn")), UpperAscii(Str(c, "ext")))); }},
    {"function GetFileAccessTime(const fn:String):DateTime;",
     [](CallContext& c) { c.SetResult(TimeOf(Str(c, "fn"), core::GetFileAccessTime)); }},
    {"function GetFileCreateTime(const fn:String):DateTime;",
     [](CallContext& c) { c.SetResult(TimeOf(Str(c, "fn"), core::GetFileCreateTime)); }},
    {"function GetFileModifyTime(const fn:String):DateTime;",
     [](CallContext& c) { c.SetResult(TimeOf(Str(c, "fn"), core::GetFileModifyTime)); }},
    {"function SetFileModifyTime(const fn:String;ATime:DateTime):boolean;",
     [](CallContext& c) {
       c.SetResult(core::SetFileModifyTime(Str(c, "fn"), c.ParamFloat("ATime")));
     }},
    {"procedure copyDir(const src,dec :string; overwrite:boolean);",
     [](CallContext& c) {
       core::copyDir(Str(c, "src"), Str(c, "dec"), c.ParamBool("overwrite"));
     }},
    {"function RemoveDir(const Dir: string): Boolean;",
     [](CallContext& c) {
       // The script's path is turned into a local one before the call. The call answers 0 for
       // success, so the comparison gives the script true when the folder was removed.
       c.SetResult(reach::Rmdir(text::LocalPath(Str(c, "Dir"))) == 0);
     }},
    {"function CreateDir(const Dir: string): Boolean;",
     [](CallContext& c) {
       // Same convention as RemoveDir: 0 from the call becomes true. ForceDir in the second table
       // is a separate service of core.
       c.SetResult(reach::Mkdir(text::LocalPath(Str(c, "Dir")), 0777) == 0);
     }},
    {"function DeleteFile(const FileName: string): Boolean;",
     [](CallContext& c) {
       c.SetResult(vcl::DeleteFile(Str(c, "FileName")));
     }},
    {"function RenameFile(const OldName, NewName: string): Boolean;",
     [](CallContext& c) {
       // Both names go on as the script wrote them, without the LocalPath step that RemoveDir and
       // CreateDir do themselves.
       c.SetResult(vcl::RenameFile(Str(c, "OldName"), Str(c, "NewName")));
     }},
    {"function ChangeFileExt(const FileName, Extension: string): string;",
     [](CallContext& c) { c.SetResult(vcl::ChangeFileExt(Str(c, "FileName"), Str(c, "Extension"))); }},
    {"function strToHex(const s :String):String;", [](CallContext& c) { c.SetResult(core::strToHex(Str(c, "s"))); }},
    {"function hexToStr(const s :String):String;", [](CallContext& c) { c.SetResult(core::hexToStr(Str(c, "s"))); }},
    {"procedure WriteStrToRegKey(RootKey:HKey;const Key,Name:String;Value:String);",
     [](CallContext& c) { core::WriteStrToRegKey(Root(c), Str(c, "Key"), Str(c, "Name"), Str(c, "Value")); }},
    {"procedure RegWriteString(RootKey:HKey;const Key,Name:String;Value:String);",
     [](CallContext& c) { core::RegWriteString(Root(c), Str(c, "Key"), Str(c, "Name"), Str(c, "Value")); }},
    {"procedure RegWriteInteger(RootKey:HKey;const Key,Name:String;Value:integer);",
     [](CallContext& c) { core::RegWriteInteger(Root(c), Str(c, "Key"), Str(c, "Name"), Int(c, "Value")); }},
    {"procedure RegWriteBool(RootKey:HKey;const Key,Name:String;Value:boolean);",
     [](CallContext& c) { core::RegWriteBool(Root(c), Str(c, "Key"), Str(c, "Name"), c.ParamBool("Value")); }},
    {"function  RegReadString(RootKey:HKey;const Key,Name:String;const Default:String='):String;",
     [](CallContext& c) { c.SetResult(core::RegReadString(Root(c), Str(c, "Key"), Str(c, "Name"), Str(c, "Default"))); }},
    {"function  RegReadInteger(RootKey:HKey;const Key:String;Name:String;Default:integer=0):integer;",
     [](CallContext& c) { c.SetResult(core::RegReadInteger(Root(c), Str(c, "Key"), Str(c, "Name"), Int(c, "Default"))); }},
    {"function  RegReadBool(RootKey:HKey;const Key:String;Name:String):boolean;",
     [](CallContext& c) { c.SetResult(core::RegReadBool(Root(c), Str(c, "Key"), Str(c, "Name"))); }},
    {"procedure RegGetValueNames(RootKey:HKey;const Key:String;ValueNames:TStrings);",
     [](CallContext& c) { AppendAll(Lines(c, "ValueNames"), core::RegGetValueNames(Root(c), Str(c, "Key"))); }},
    {"procedure RegGetKeyNames(RootKey:HKey;const Key:String;KeyNames:TStrings);",
     [](CallContext& c) { AppendAll(Lines(c, "KeyNames"), core::RegGetKeyNames(Root(c), Str(c, "Key"))); }},
    {"function  RegDeleteAKey(RootKey:HKey;const DeleteKey:String):boolean;",
     [](CallContext& c) { c.SetResult(core::RegDeleteAKey(Root(c), Str(c, "DeleteKey"))); }},
    {"function  ReadStrFromRegKey(RootKey:HKey;const Key,Name:String;const Default:String='):String;",
     [](CallContext& c) {
       c.SetResult(core::ReadStrFromRegKey(Root(c), Str(c, "Key"), Str(c, "Name"), Str(c, "Default")));
     }},
};

// After the root-key constants.
const Declared kSecond[] = {
    {"function copyfile(existingFileName,newFileName:String;failIfExists:boolean):Boolean;",
     [](CallContext& c) {
       c.SetResult(core::CopyOneFile(Str(c, "existingFileName"), Str(c, "newFileName"), c.ParamBool("failIfExists")));
     }},
    {"function ForceDir(Dir: string): Boolean;",
     [](CallContext& c) {
       c.SetResult(core::ForceDir(Str(c, "Dir")));
     }},
    {"function UrlParamsEncode(const ASrc: string): string;",
     [](CallContext& c) { c.SetResult(core::UrlParamsEncode(Str(c, "ASrc"))); }},
    {"function Md5(const str: string): string;",
     [](CallContext& c) {
       core::Md5Digest digest;
       // The digest is taken over the bytes of the text, so the same characters in another
       // encoding give another result. A script that needs the UTF-8 digest has to pass the text
       // through Str2Utf8 first.
       core::Md5OfText(Str(c, "str"), digest);
       c.SetResult(core::MD5DigestToHex(digest));
     }},
    {"function Guid(): string;", [](CallContext& c) { c.SetResult(core::GuidToString(core::NewGuid())); }},
    {"function PyFormat(const str: string): string;", [](CallContext& c) { c.SetResult(core::PinyinInitials(Str(c, "str"))); }},
    {"function Base64Encode(const str: string): string;", [](CallContext& c) { c.SetResult(core::Base64OfText(Str(c, "str"))); }},
    {"function Str2Utf8(const str: string): string;", [](CallContext& c) { c.SetResult(text::GbkToUtf8(Str(c, "str"))); }},
    {"function Utf8Str(const str: string): string;", [](CallContext& c) { c.SetResult(text::Utf8ToGbk(Str(c, "str"))); }},
    {"procedure Sleep(dwMilliseconds: integer);", [](CallContext& c) { SleepFor(Int(c, "dwMilliseconds")); }},
    {"function high(v :variant) :integer;", [](CallContext& c) { c.SetResult(se::VarArrayBound(c.Param("v"), true)); }},
    {"function low(v :variant) :integer;", [](CallContext& c) { c.SetResult(se::VarArrayBound(c.Param("v"), false)); }},
    {"function startService(const name :String):boolean;", [](CallContext& c) { c.SetResult(core::startService(Str(c, "name"))); }},
    {"function stopService(const name :String):boolean;", [](CallContext& c) { c.SetResult(core::stopService(Str(c, "name"))); }},
    {"function installService(const name,displaytext,cmd :string):boolean;",
     [](CallContext& c) {
       // The fourth argument has no counterpart in the script declaration, so a script cannot set
       // it.
       c.SetResult(core::installService(Str(c, "name"), Str(c, "displaytext"), Str(c, "cmd"), ""));
     }},
    {"function unInstallService(const name :string):boolean;",
     [](CallContext& c) { c.SetResult(core::unInstallService(Str(c, "name"))); }},
    {"function getServiceState(const name :String):integer;",
     [](CallContext& c) { c.SetResult(core::getServiceState(Str(c, "name"))); }},
};

}  // namespace

// Fills the unit in a fixed order: first table, root keys, second table. An entry moved from one
// table to the other therefore changes its place among the unit's declarations.
void AddSystemFunctions(se::Unit& unit) {
  for (const Declared& d : kFirst) AddScriptFunction(unit, d.decl, d.handler);
  // The keys are given as 64-bit values: 0x80000002 is 2147483650, above the largest signed 32-bit
  // number 2147483647, and would turn negative in an int. Root reads them back through ParamInt
  // without narrowing to int first.
  AddScriptConstant(unit, "HKEY_LOCAL_MACHINE", "Hkey", Value(int64_t{0x80000002}));
  AddScriptConstant(unit, "HKEY_CLASSES_ROOT", "Hkey", Value(int64_t{0x80000000}));
  AddScriptConstant(unit, "HKEY_CURRENT_USER", "Hkey", Value(int64_t{0x80000001}));
  AddScriptConstant(unit, "HKEY_USERS", "Hkey", Value(int64_t{0x80000003}));
  AddScriptConstant(unit, "HKEY_CURRENT_CONFIG", "Hkey", Value(int64_t{0x80000005}));
  for (const Declared& d : kSecond) AddScriptFunction(unit, d.decl, d.handler);
}

}  // namespace tw::script
