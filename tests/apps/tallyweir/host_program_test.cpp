// The host program run as a user runs it: a command file in, one line per command, result,
// event and page call out.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "core/file_funcs.h"
#include "core/plugin_folder.h"
#include "core/work_folders.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "support/report_server_process.h"
#include "support/sample_task_server.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

// The program prints UTF-8; the sources' literals are GBK.
std::string U(const std::string& gbk) { return text::GbkToUtf8(gbk); }

class HostProgramTest : public tw::testing::TempRootTest {
 protected:
  // Runs the program on a command file holding the lines; answers its output lines.
  std::vector<std::string> Run(const std::vector<std::string>& lines, const std::string& options = "") {
    std::string file = root() + "/commands.txt";
    std::ofstream out(file);
    for (const std::string& line : lines) out << line << "\n";
    out.close();
    // The program keeps its files under this test's root.
    std::string command = "TALLYWEIR_ROOT='" + (home.empty() ? root() : home) + "' " + std::string(TW_TALLYWEIR) + " " + options +
                          " --commands " + file + " 2>&1";
    std::vector<std::string> output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
      std::string line = buffer;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (line.rfind("version: ", 0) != 0) output.push_back(line);
    }
    exitCode = pipe ? pclose(pipe) : -1;
    return output;
  }
  int exitCode = -1;
  // The program's own folder when not the test's root (another machine of the same user).
  std::string home;
};

TEST_F(HostProgramTest, SetProgressAndTestBuildNothingAndEveryOtherCommandFiresRun) {
  auto output = Run({"# start", "setprogress null", "test", "@canClose", "refreshCmdCtrls", "", "nosuch x", "@canClose",
                     "@needSubmit"});
  EXPECT_EQ(output, (std::vector<std::string>{
                        "command: setprogress null", "result: ", "command: test", "result: ", "canClose: false",
                        "command: refreshCmdCtrls", "event: run ", "result: ", "command: nosuch x", "event: run ",
                        U("box: MessageBox [错误] 不能识别的命令: \"nosuch\"."),
                        U("result: EXCEPTION 不能识别的命令: \"nosuch\"."), "canClose: true", "needSubmit: false"}));
  EXPECT_EQ(exitCode, 0);
}

TEST_F(HostProgramTest, TheStartUpCommandAnswersTheFirstRun) {
  auto output = Run({"refreshCmdCtrls"}, "--init \"nosuch start\"");
  ASSERT_GE(output.size(), 6u);
  EXPECT_EQ(output[0], "command: refreshCmdCtrls");
  EXPECT_EQ(output[1], "event: run ");
  EXPECT_EQ(output[2], "result: ");
  EXPECT_EQ(output[3], "command: nosuch start");
  EXPECT_EQ(output[4], "event: run ");
}

// Index of the first line equal to text at or after from; -1 when there is none.
int LineAt(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

TEST_F(HostProgramTest, ThePageAnswersScriptCallsAndItsLocation) {
  auto output = Run({"initJsParam page", "@jsresult ask v;42", "executeJS cmd=ask;param=p1", "executeJS cmd=other",
                     "Pagecmd hello page", "location", "@location http://127.0.0.1/page.html", "location",
                     "GetStates initdone"});
  // executeJS answers what the page stored with setjsresult while it handled the call.
  int call = LineAt(output, "page: page ask p1");
  int stored = LineAt(output, "command: setjsresult jsObj=page;cmd=ask;param=p1;value=\"v;42\"", call);
  int answered = LineAt(output, "result: v;42", stored);
  EXPECT_GE(call, 0);
  EXPECT_GT(stored, call);
  EXPECT_GT(answered, stored);
  // A call the page does not answer: empty.
  int other = LineAt(output, "page: page other ");
  EXPECT_EQ(LineAt(output, "result: ", other), other + 1);
  EXPECT_GE(LineAt(output, "event: cmd hello page"), 0);
  // Without a browser the location fails; with one it is the page's address.
  EXPECT_GE(LineAt(output, "result: EXCEPTION ie=nil"), 0);
  EXPECT_GE(LineAt(output, "result: http://127.0.0.1/page.html"), 0);
  // No task shows yet: the state query answers nothing.
  int states = LineAt(output, "command: GetStates initdone");
  ASSERT_GE(states, 0);
  EXPECT_EQ(LineAt(output, "result: ", states), states + 2);
  EXPECT_EQ(exitCode, 0);
}

// Every command that carries a password is printed with "***" in its place, however the
// value is quoted; the commands themselves still run (and fail here, without a server or task).
TEST_F(HostProgramTest, NoCommandPrintsItsPassword) {
  const std::vector<std::string> commands = {
      "LoginTask taskid=T;userid=u1;password=\"Se;cret9\";btype=0",
      "LoginTask taskid=T;userid=u1;PASSWORD=Secret9",
      "GetLoginInfo loginInfo=\"id=u1;pw=\"\"Se;cret9\"\"\";taskid=T",
      "GetLoginInfo loginInfo=\"pw=Secret9;id=u1\"",
      "InitPluginTaskDir taskdir=C:\\none.NRP;loginInfo=\"id=u1;pw=\"\"Se;cret9\"\"\"",
      "InitUser taskid=T;loginInfo=\"id=u1;pw=Secret9\"",
      "InitPlugIn serverurl=http://127.0.0.1:1/;taskid=T;loginInfo=\"id=u1;Pw=Secret9\""};
  // A start-up that fails asks to close the page: one program run per command.
  std::vector<std::string> output;
  for (const std::string& command : commands) {
    for (const std::string& line : Run({command})) {
      EXPECT_EQ(line.find("cret9"), std::string::npos) << line;
      output.push_back(line);
    }
  }
  EXPECT_GE(LineAt(output, "command: LoginTask taskid=T;userid=u1;password=***;btype=0"), 0);
  EXPECT_GE(LineAt(output, "command: GetLoginInfo loginInfo=\"id=u1;pw=***\";taskid=T"), 0);
}

// The demo's road through the host program against the loopback report server: the start-up
// logs in and downloads the sample task, the values typed are calculated (across reports too),
// audited and submitted, and the program never shows the password.
TEST_F(HostProgramTest, TheDemoRoadAgainstTheReportServer) {
  const std::string serverRoot = root() + "/server";
  const std::string taskId = tw::testing::kSampleTaskId;
  tw::testing::PublishSample(serverRoot);
  tw::testing::ReportServerProcess server(serverRoot);
  std::string published;
  std::ifstream listing(serverRoot + "/tasks/" + taskId + "/task.txt");
  for (std::string line; std::getline(listing, line);)
    if (line.rfind("publishDate=", 0) == 0) published = line.substr(12, 10);
  std::vector<std::string> lines = {
      "setprogress null", "SetServerUrl serverurl=" + server.url(),
      "LoginTask taskid=" + taskId + ";userid=u1;password=s3cret;btype=0",
      "InitPlugIn serverurl=" + server.url() + ";taskid=" + taskId +
          ";taskpublishdate=" + published + ";bbq=202412--;userid=U1;btype=0;username=U1;upid=;"
          "loginInfo=\"id=u1;pw=s3cret\""};
  std::ifstream road(std::string(TW_SOURCE_DIR) + "/apps/tallyweir/demo/road.txt");
  for (std::string line; std::getline(road, line);) lines.push_back(line);
  const size_t received = std::distance(std::filesystem::directory_iterator(serverRoot + "/received"),
                                        std::filesystem::directory_iterator());
  auto output = Run(lines);
  for (const std::string& line : output) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  EXPECT_GE(LineAt(output, "command: LoginTask taskid=" + taskId + ";userid=u1;password=***;btype=0"), 0);
  EXPECT_GE(LineAt(output, "result: OK", LineAt(output, "command: CalculateAll")), 0);
  // Profit 580000 - 410000 - 12000 - 63000 carried into the balance sheet, which balances.
  for (const auto& [cell, value] : std::vector<std::pair<std::string, std::string>>{
           {"rpt=LR;cell=C8", "95000.00"}, {"rpt=ZCFZ;cell=D12", "205000.00"}, {"rpt=ZCFZ;cell=D8", "875000.00"},
           {"rpt=ZCFZ;cell=D13", "875000.00"}}) {
    const int at = LineAt(output, "command: GetCellValue " + cell);
    ASSERT_GE(at, 0) << cell;
    EXPECT_EQ(LineAt(output, "result: " + value, at), at + 2) << cell;
  }
  const int audit = LineAt(output, "command: AuditAllReport");
  EXPECT_EQ(LineAt(output, "result: true", audit), audit + 3);
  const int submit = LineAt(output, "command: SubmitData silent=true");
  EXPECT_EQ(LineAt(output, "result: OK", submit), submit + 2);
  EXPECT_GE(LineAt(output, "needSubmit: false", submit), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(serverRoot + "/received"),
                          std::filesystem::directory_iterator()),
            static_cast<long>(received) + 1);
  EXPECT_EQ(exitCode, 0);

  // The road again on another machine, over the figures it has not seen: the merge question and
  // the merge form are printed with their titles and texts, as a person would read them.
  home = root() + "/other-machine";
  output = Run(lines);
  const int again = LineAt(output, "command: SubmitData silent=true");
  std::vector<std::string> boxes;
  for (size_t i = static_cast<size_t>(std::max(again, 0)); i < output.size(); ++i)
    if (output[i].rfind("box: ", 0) == 0) boxes.push_back(output[i]);
  // This machine never saw what the server holds: it says it cannot tell who changed what.
  ASSERT_EQ(boxes.size(), 3u) << ::testing::PrintToString(output);
  EXPECT_TRUE(boxes[0].starts_with(U("box: Dialog [合并处理] "))) << boxes[0];
  for (const char* shown : {"在您填报数据期间已有其他人填报了该户数据", "合并", "上报", "取消"})
    EXPECT_NE(boxes[0].find(U(shown)), std::string::npos) << shown << " in " << boxes[0];
  EXPECT_EQ(boxes[0].find('#'), std::string::npos) << "an icon's resource is no text: " << boxes[0];
  EXPECT_NE(boxes[1].find(U("无法确定合并的基准数据")), std::string::npos) << boxes[1];
  EXPECT_TRUE(boxes[2].starts_with(U("box: TFRMCOMEBINEDATA [数据合并] "))) << boxes[2];
  EXPECT_GT(boxes[2].size(), U("box: TFRMCOMEBINEDATA [数据合并] ").size()) << boxes[2];
}

// A command file imports the workbook it names as the host's answer to the open dialog (the
// import command has no file parameter), and a damaged workbook answers the reader's error.
TEST_F(HostProgramTest, ACommandFileImportsTheWorkbookItNames) {
  std::filesystem::create_directories(root() + "/c/tasks");
  std::filesystem::copy(std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task", root() + "/c/tasks/sample.NRP",
                        std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(root() + "/c/books");
  for (const char* file : {"202412_libreoffice.xls", "202412_cut.xlsx"})
    std::filesystem::copy_file(std::string(TW_FIXTURES_DIR) + "/workbooks/import/" + file, root() + "/c/books/" + file);
  auto output = Run({"InitPluginTaskDir taskdir=C:\\tasks\\sample.NRP\\;bbq=202412--;userid=U1;btype=0;username=U1;upid=G01",
                     "@answer ok c:\\books\\202412_libreoffice.xls", "@answer no", "ImportExcel monthly",
                     "GetCellValue rpt=LR;cell=C5", "@answer ok c:\\books\\202412_cut.xlsx", "ImportExcel monthly"});
  const int first = LineAt(output, "command: ImportExcel monthly");
  ASSERT_GE(first, 0);
  EXPECT_GE(LineAt(output, "choice: OpenFile c:\\books\\202412_libreoffice.xls", first), 0);
  EXPECT_GE(LineAt(output, U("box: MessageBox [请确定] 有部分表元未导入，要查看错误日志吗？ -> 7"), first), 0);
  const int value = LineAt(output, "command: GetCellValue rpt=LR;cell=C5");
  const int valueAnswer = LineAt(output, "result: 410000.00", value);
  EXPECT_GT(valueAnswer, value);
  EXPECT_LE(valueAnswer, value + 2);
  const int second = LineAt(output, "command: ImportExcel monthly", first + 1);
  ASSERT_GT(second, first);
  int answer = -1;
  for (size_t i = second; i < output.size(); ++i)
    if (output[i].rfind("result: ", 0) == 0) {
      answer = static_cast<int>(i);
      break;
    }
  ASSERT_GE(answer, 0);
  EXPECT_EQ(output[answer].rfind(U("result: EXCEPTION 导入数据错误！无法读取工作簿 c:\\books\\202412_cut.xlsx"), 0), 0u)
      << output[answer];
  EXPECT_EQ(output[answer - 1].rfind(U("box: MessageBox"), 0), 0u) << output[answer - 1];
  EXPECT_EQ(exitCode, 0);
}

// The road task with real sizes (the fixture's reports keep none, and a list shows no rows
// without them) published to the loopback server with account u1; answers the task's key.
std::string PublishSizedRoad(const std::string& serverRoot) {
  const std::string folder = serverRoot + "-task";
  std::filesystem::copy(std::string(TW_SOURCE_DIR) + "/tests/fixtures/road", folder,
                        std::filesystem::copy_options::recursive);
  for (const auto& [report, from, to] : std::vector<std::array<std::string, 3>>{
           {"JB", "colwidths=0;0;0;0;\r\nrowheights=0;", "colwidths=80;80;80;80;\r\nrowheights=24;"},
           {"BB", "colwidths=0;0;0;\r\nrowheights=0;0;", "colwidths=80;80;80;\r\nrowheights=24;24;"}}) {
    const std::string file = folder + "/_Reports/" + report + ".rpf";
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << report;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string error;
  EXPECT_TRUE(tw::testing::PublishRoad(serverRoot, &error, folder)) << error;
  return tw::testing::kRoadTaskId;
}

// The road's day through the host program against the loopback server: values typed into the
// basic report and into two rows of the list report, calculated, audited and submitted by the
// new protocol in parts; the next day on another machine (a fresh program folder) loadData brings
// every value back. A change submitted by the old protocol ("url") comes back the same way.
TEST_F(HostProgramTest, TheRoadsValuesComeBackInAFreshRun) {
  const std::string serverRoot = root() + "/server";
  const std::string taskId = PublishSizedRoad(serverRoot);
  tw::testing::ReportServerProcess server(serverRoot);
  server.SetSwitch("client/uploaddata.do", "partlimit=200");
  const std::vector<std::string> start = {
      "setprogress null", "SetServerUrl serverurl=" + server.url(),
      "LoginTask taskid=" + taskId + ";userid=u1;password=s3cret;btype=0",
      "InitPlugIn serverurl=" + server.url() + ";taskid=" + taskId +
          ";taskpublishdate=2026-12-13;bbq=202405--;userid=U1;btype=0;username=U1;upid=;"
          "newUploadAndDownload=true;loginInfo=\"id=u1;pw=s3cret\""};
  auto run = [&](const std::string& folder, std::vector<std::string> lines) {
    home = root() + "/" + folder;
    lines.insert(lines.begin(), start.begin(), start.end());
    return Run(lines);
  };
  auto answer = [](const std::vector<std::string>& output, const std::string& command) {
    const int at = LineAt(output, "command: " + command);
    return at >= 0 && at + 2 < static_cast<int>(output.size()) ? output[at + 2] : "(no " + command + ")";
  };
  auto output = run("monday", {"SetCellValue rpt=JB;cell=A1;value=10", "SetCellValue rpt=JB;cell=B1;value=4",
                               "SetCellValue rpt=JB;cell=D1;value=road",
                               "GotoReport BB", "appendrow", "SetCellValue rpt=BB;cell=A2;value=11",
                               "SetCellValue rpt=BB;cell=B2;value=5", "appendrow", "SetCellValue rpt=BB;cell=A2;value=12",
                               "SetCellValue rpt=BB;cell=B2;value=7", "GetCellValue rpt=BB;cell=C2", "CalculateAll",
                               "AuditAllReport", "SubmitData silent=true"});
  EXPECT_EQ(answer(output, "GetCellValue rpt=BB;cell=C2"), "result: 14");
  const int audit = LineAt(output, "command: AuditAllReport");
  EXPECT_EQ(LineAt(output, U("box: MessageBox [信息] 审核无误!"), audit), audit + 2);
  EXPECT_EQ(LineAt(output, "result: true", audit), audit + 3);
  EXPECT_EQ(answer(output, "SubmitData silent=true"), "result: OK");
  for (const std::string& line : output) EXPECT_NE(line.rfind("result: EXCEPTION", 0), 0u) << line;
  const std::string log = server.Log();
  EXPECT_NE(log.find("/client/uploadfile.do"), std::string::npos);  // the package went in parts

  const std::vector<std::string> check = {
      "GetCellValue rpt=JB;cell=A1", "loadData bbq=202405--;userid=U1;btype=0", "GetCellValue rpt=JB;cell=A1",
      "GetCellValue rpt=JB;cell=B1", "GetCellValue rpt=JB;cell=C1", "GetCellValue rpt=JB;cell=D1", "GotoReport BB",
      "FindPlanarRowByCellValues rpt=BB;A2=11;B2=5;C2=10", "FindPlanarRowByCellValues rpt=BB;A2=12;B2=7;C2=14"};
  output = run("tuesday", check);
  EXPECT_EQ(output[LineAt(output, "command: GetCellValue rpt=JB;cell=A1") + 2], "result: ");  // before loadData
  const int loaded = LineAt(output, "command: loadData bbq=202405--;userid=U1;btype=0");
  ASSERT_GE(loaded, 0);
  std::vector<std::string> results;
  for (int i = loaded; i < static_cast<int>(output.size()); ++i)
    if (output[i].rfind("result: ", 0) == 0) results.push_back(output[i]);
  EXPECT_EQ(results, (std::vector<std::string>{"result: ", "result: 10", "result: 4", "result: 14", "result: road", "result: true",
                                               "result: 1", "result: 2"}));

  output = run("tuesday", {"loadData bbq=202405--;userid=U1;btype=0", "SetCellValue rpt=JB;cell=A1;value=12",
                           "CalculateAll", "SubmitData silent=true;url=client/uploaddata.jsp"});
  EXPECT_EQ(answer(output, "SubmitData silent=true;url=client/uploaddata.jsp"), "result: OK");
  EXPECT_NE(server.Log().find("/client/uploaddata.jsp"), std::string::npos);
  output = run("wednesday", {"loadData bbq=202405--;userid=U1;btype=0", "GetCellValue rpt=JB;cell=A1",
                             "GetCellValue rpt=JB;cell=C1"});
  EXPECT_EQ(answer(output, "GetCellValue rpt=JB;cell=A1"), "result: 12");
  EXPECT_EQ(answer(output, "GetCellValue rpt=JB;cell=C1"), "result: 16");
  EXPECT_EQ(exitCode, 0);
}

// A download error shows in the long-text window; the program hears and prints its text.
TEST_F(HostProgramTest, TheTextOfTheInformationWindowReachesTheProgram) {
  const std::string folder = text::LocalPath("C:\\tasks\\road.NRP");
  std::filesystem::create_directories(folder);
  std::filesystem::copy(std::string(TW_SOURCE_DIR) + "/tests/fixtures/road", folder, std::filesystem::copy_options::recursive);
  auto output = Run({"setprogress null", "InitPluginTaskDir taskdir=C:\\tasks\\road.NRP;bbq=202405--;userid=U1;btype=0;upid=",
                     "SetServerUrl serverurl=http://127.0.0.1:9/", "loadData bbq=202405--;userid=U1;btype=0"});
  const std::string shown = U("box: TInfoForm [信息] ");
  int line = -1;
  for (size_t i = 0; i < output.size(); ++i)
    if (output[i].rfind(shown, 0) == 0) line = static_cast<int>(i);
  ASSERT_GE(line, 0);
  EXPECT_GT(output[line].size(), shown.size());  // the error itself, not only the window's name
}

TEST_F(HostProgramTest, StatesAndObjectFactsOfTheOpenedTask) {
  const std::string folder = text::LocalPath("C:\\tasks\\road.NRP");
  std::filesystem::create_directories(folder);
  std::filesystem::copy(std::string(TW_SOURCE_DIR) + "/tests/fixtures/road", folder, std::filesystem::copy_options::recursive);
  auto output = Run({"GetStates", "InitPluginTaskDir taskdir=C:\\tasks\\road.NRP;bbq=202405--;userid=U1;btype=0;upid=",
                     "GetStates initdone", "GetStates bbq", "GetObjInfo objtype=task;ppt=bbqtype",
                     "GetObjInfo objtype=report;objname=JB;ppt=caption", "SetServerVersion serverversion=5.5",
                     "GetObjInfo objtype=server;ppt=version", "GetObjInfo objtype=cell;objname=A1;ppt=datatype"});
  // Before the task: nothing; then the state and the facts, each alone.
  int before = LineAt(output, "command: GetStates");
  ASSERT_GE(before, 0);
  EXPECT_EQ(output[before + 2], "result: ");
  struct Case {
    const char* command;
    std::string result;
  } cases[] = {
      {"command: GetStates initdone", "result: true"},
      {"command: GetStates bbq", "result: 202405--"},
      {"command: GetObjInfo objtype=task;ppt=bbqtype", "result: 1"},
      {"command: GetObjInfo objtype=report;objname=JB;ppt=caption", U("result: 基本表")},
      {"command: GetObjInfo objtype=server;ppt=version", "result: 5.5"},
  };
  for (const Case& k : cases) {
    int at = LineAt(output, k.command);
    ASSERT_GE(at, 0) << k.command;
    EXPECT_EQ(LineAt(output, k.result, at), at + 2) << k.command;
  }
}

// A process killed while it wrote leaves the hidden half file beside its target and a whole
// file under a temporary name; the next start of the program removes both, and keeps what a
// process still running is writing.
TEST_F(HostProgramTest, WhatAKilledProcessLeftHalfWrittenIsGoneAtTheNextStart) {
  const std::string target = "c:\\saved\\T1\\202405--_U1_0.NDT";
  std::filesystem::create_directories(text::LocalPath("c:\\saved\\T1"));
  // What a save and a submission leave when killed at their write.
  const auto startWrites = [&target](std::string* beside, std::string* temp) {
    auto half = vcl::CreateFileBeside(target, beside);
    half->WriteBuffer("<head>", 6);
    *temp = tw::core::getTempFileName(".tmp");
    tw::core::str2file("a whole package", *temp);
    return half;
  };
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  if (child == 0) {
    std::string beside, temp;
    auto kept = startWrites(&beside, &temp);
    const std::string names = text::LocalPath(beside) + "\n" + text::LocalPath(temp) + "\n";
    if (write(pipeEnds[1], names.data(), names.size()) < 0) _exit(1);
    raise(SIGKILL);
  }
  close(pipeEnds[1]);
  std::string names;
  char buffer[1024];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) names.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const std::string killedBeside = names.substr(0, names.find('\n'));
  const std::string killedTemp = names.substr(names.find('\n') + 1, names.rfind('\n') - names.find('\n') - 1);
  std::string beside, temp;
  auto running = startWrites(&beside, &temp);
  for (const std::string& file : {killedBeside, killedTemp, text::LocalPath(beside), text::LocalPath(temp)})
    ASSERT_TRUE(std::filesystem::exists(file)) << file;

  Run({"test"});
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(killedBeside)) << killedBeside;
  EXPECT_FALSE(std::filesystem::exists(killedTemp)) << killedTemp;
  EXPECT_TRUE(std::filesystem::exists(text::LocalPath(beside)));
  EXPECT_TRUE(std::filesystem::exists(text::LocalPath(temp)));
}

// A root another user made for the program (with tasks' scripts allowed in its settings), or one
// others may write to, is never used: the program says why and ends before it reads or writes
// anything there.
TEST_F(HostProgramTest, ARootAnotherUserOwnsOrMayWriteIsRefused) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    fs::perms mode;
    bool otherOwns;
    const char* why;
  } cases[] = {
      {"world-writable", fs::perms::all, false, "允许其他用户写入"},
      {"another user's", fs::perms::owner_all, true, "属于其他用户"},
  };
  const std::string settings = text::LocalPath(tw::core::GetPluginFolder() + "config.cfg").substr(root().size());
  auto contents = [](const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
    return names;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home = root() + "/planted-" + std::to_string(&c - cases);
    fs::create_directories(fs::path(home + settings).parent_path());
    std::ofstream(home + settings) << "taskScriptsAllowed=true\r\n";
    fs::permissions(home, c.mode);
    if (c.otherOwns) { ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0); }
    const std::vector<std::string> before = contents(home);
    const auto output = Run({"test"});
    EXPECT_NE(exitCode, 0);
    const std::string message = U("程序的根目录“") + home + U("”") + U(c.why);
    EXPECT_TRUE(std::any_of(output.begin(), output.end(), [&](const std::string& line) {
      return line.find(message) != std::string::npos;
    })) << (output.empty() ? "" : output[0]);
    EXPECT_EQ(LineAt(output, "command: test"), -1);
    EXPECT_EQ(contents(home), before);
  }
}

}  // namespace
