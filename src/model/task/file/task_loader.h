#pragma once
// TAbstractTaskLoader reads a task file ("Task.TSK") and hands every value to overridable
// hooks; the task model binds them to a task object. The file is GBK text: a head block of
// name=value lines, then in any order and any number of times the calculation items, related
// tasks, options, reports and further blocks, each between its start and end tag lines.
#include <string>

namespace vcl {
class TObject;
class TStream;
}  // namespace vcl

namespace tw::model {

// The head "ID" a task file must carry and the file's name in a task folder.
inline constexpr const char* kTaskFileId = "{8442AED7-6E28-45F1-92BD-803EA6CBD3E0}";
inline constexpr const char* kTaskFileName = "Task.TSK";

class TAbstractTaskLoader {
 public:
  TAbstractTaskLoader();
  virtual ~TAbstractTaskLoader();
  TAbstractTaskLoader(const TAbstractTaskLoader&) = delete;
  TAbstractTaskLoader& operator=(const TAbstractTaskLoader&) = delete;

  // Reads the whole file, then LoadFromStream; a missing or unreadable file raises the
  // stream's own message.
  vcl::TObject* LoadFromFile(const std::string& fileName);
  // Reads a task from the stream's position and answers the object MakeTask gave. A failure
  // in the head raises its message + CR LF + "非法任务格式！"; a block without its end line
  // raises "Eof". What was handed to the hooks before a failure stays handed.
  vcl::TObject* LoadFromStream(vcl::TStream& stream);

 protected:
  // One calculation item ("hz" already unescaped, "md" as written).
  virtual void OnCalcItem(const std::string& nm, const std::string& zz, const std::string& hz,
                          const std::string& md, const std::string& grp);
  // The head's values and its whole text (CR LF lines).
  virtual void OnHead(const std::string& guid, const std::string& majorVersion,
                      const std::string& minorVersion, const std::string& name,
                      const std::string& caption, const std::string& headText);
  virtual void OnRelationTask(const std::string& guid, const std::string& majorVersion,
                              const std::string& alias, const std::string& caption,
                              const std::string& bbqtype);
  // One report entry; name upper-cased, fn as written (relative to the task folder).
  virtual void OnReport(const std::string& name, const std::string& type,
                        const std::string& caption, const std::string& alias,
                        const std::string& grp, const std::string& fn);
  // The option block's lines joined by CR LF.
  virtual void OnOption(const std::string& optionText);
  // After the last line.
  virtual void OnLoaded();
  // A top-level block whose tag none of the above claims: its start line and its body.
  virtual void OnExtraBlock(const std::string& startLine, const std::string& body);
  // The task object the values go to; nullptr is refused ("不能创建任务对象！").
  virtual vcl::TObject* MakeTask() = 0;

 private:
  vcl::TObject* ReadHead(vcl::TStream& stream);
  void DispatchLine(vcl::TStream& stream, const std::string& line);
  void ReadCalcItems(vcl::TStream& stream);
  void ReadRelationTasks(vcl::TStream& stream);
  void ReadReports(vcl::TStream& stream);
};

}  // namespace tw::model
