// Requests to the loopback report server: every input is one raw HTTP request, sent on a fresh
// connection to the server running in this process over a root folder of its own, with the
// cookie of a logged-in session in place of "@SESSION@". The request heads have targets of
// their own: the head reader on its own, and heads mutated line by line sent to the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cell_files.h"
#include "fuzz_runner.h"
#include "platform/zip/zip_archive.h"
#include "report_server.h"
#include "request_head.h"
#include "store.h"

namespace tw::fuzz {
namespace {

constexpr const char* kSession = "@SESSION@";
constexpr const char* kGuid = "{11111111-2222-3333-4444-555555555555}";

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One request on a fresh connection; answers what came back.
std::string Exchange(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    size_t done = 0;
    while (done < request.size()) {
      ssize_t n = send(fd, request.data() + done, request.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += size_t(n);
    }
    // A request cut short would keep the server waiting for the rest: the writing side is
    // closed when no answer came soon. (The server writes no answer to a closed peer, so a
    // whole request is given the time to be answered.)
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, 500);
    shutdown(fd, SHUT_WR);
    char buf[65536];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, size_t(n));
  }
  close(fd);
  return answer;
}

std::string Request(const std::string& path, const std::string& type, const std::string& body) {
  return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: TWSESSIONID=" + kSession +
         "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string Form(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += name + "=";
    for (unsigned char c : value) {
      static const char hex[] = "0123456789ABCDEF";
      if (isalnum(c) || c == '-' || c == '_' || c == '.') body += char(c);
      else body += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
  }
  return Request(path, "application/x-www-form-urlencoded", body);
}

// Fields and one file as the client posts them ("; charset=GBK" after the boundary).
std::string Multipart(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& fileField, const std::string& fileName, const std::string& bytes) {
  const std::string b = "----twfuzz7d1";
  std::string body;
  for (const auto& [name, value] : fields)
    body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  body += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + fileField + "\"; filename=\"" + fileName +
          "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + b + "--\r\n";
  return Request(path, "multipart/form-data; boundary=" + b + "; charset=GBK", body);
}

std::string Zip(const std::string& name, const std::string& bytes, const std::string& folder) {
  const std::string path = folder + "/request.zip";
  {
    zipfile::ZipWriter writer(path);
    writer.AddBytes(name, bytes);
    writer.Close();
  }
  return ReadFile(path);
}

class Server {
 public:
  Server() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/tw_fuzz_server_XXXXXX";
    root_ = mkdtemp(tmpl.data());
    report_server::Store::AddAccount(root_, "u1", "secret", "Alice");
    // What the handlers read: a task, code group, answers, units, data source and cell file.
    const std::pair<const char*, const char*> files[] = {
        {"/tasks/t1/task.txt", "caption=Monthly\r\nguid=G-1\r\nmajorVersion=2\r\nBbqType=2\r\n"},
        {"/tasks/t1/package", "PKG"},
        {"/codes/REGION.txt", "<content>\r\n11\tA\r\n1101\tB\r\n12\tC\r\n</content>\r\n"},
        {"/cellvalues/t1.txt", "JB.A1\t42\r\nJB.B1\tx\r\n"},
        {"/servervalues/t1.txt", "a\t1\r\n"},
        {"/sumchild/t1.txt", "s\t2\r\n"},
        {"/xxb/t1.txt", "get;202401--;0101;0\tv\r\n"},
        {"/units/t1/u1.txt", "01\tTop\t9\t\r\n0101\tOne\t0\t01\r\n"},
        {"/lockinfo/t1.txt", "202401--;0101;0\tlockbbh=1\r\n"},
        {"/qset/t1/src.txt", "bbq\tbbhid\tbtype\tz1\tz2\r\n202401--\t0101\t0\t1\t2\r\n"},
        {"/listdata/t1/JB.txt", "bbq\tbbhid\tbtype\tA1\r\n202401--\t0101\t0\t5\r\n"},
        {"/cellfiles/t1/JB/F/202401--_0101_0", "file bytes"},
    };
    for (const auto& [path, text] : files) WriteFile(root_ + path, text);
    report_server::Options options;
    options.root = root_;
    options.maxSessions = 100000;
    // The harness logs in again and again; inputs that send wrong passwords must not lock it out.
    options.throttle.freeFailures = options.throttle.accountFailuresPerHour = 1 << 30;
    // A head cut short is answered when the sender closes its side, a slow one soon after.
    options.headTimeoutMs = 1000;
    server_ = std::make_unique<report_server::ReportServer>(options);
    port_ = server_->Bind();
    std::thread([this] { server_->Run(); }).detach();
    Login();
  }
  const std::string& Root() const { return root_; }
  // A session of its own again: a request may have ended the one in use.
  void Login() {
    std::string answer = Exchange(port_, Form("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}}));
    const std::string key = "TWSESSIONID=";
    size_t at = answer.find(key);
    if (at != std::string::npos) session_ = answer.substr(at + key.size(), 32);
  }
  void Send(std::string request) {
    for (size_t at; (at = request.find(kSession)) != std::string::npos;) request.replace(at, 9, session_);
    const std::string answer = Exchange(port_, request);
    // TW_FUZZ_SHOW=1 with --replay: what the server answered.
    if (getenv("TW_FUZZ_SHOW")) fprintf(stderr, "%s\n", answer.c_str());
  }
  // Whether a plain request is still answered.
  bool Answers() {
    return Exchange(port_, "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
               .rfind("HTTP/1.1 200", 0) == 0;
  }

 private:
  std::string root_, session_;
  std::unique_ptr<report_server::ReportServer> server_;
  int port_ = -1;
};

// Made once, never destroyed: the server serves until the process ends.
Server& TheServer() {
  static Server* server = [] {
    auto* made = new Server;
    std::atexit([] { std::filesystem::remove_all(TheServer().Root()); });
    return made;
  }();
  return *server;
}

std::vector<std::string> RequestSeeds() {
  const std::string root = TheServer().Root();
  // A unit's data package as the client writes it.
  const std::string package =
      "<head>\r\nID={8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}\r\nversion=3.0\r\nformat=txt\r\nguid=G-1\r\n"
      "majorVersion=2\r\nuserid=0101\r\nusername=One\r\nupid=01\r\ncaption=Monthly\r\nbbq=202401--\r\n"
      "bbhcount=0\r\n</head>\r\n<structure>\r\n<report name=A type=basic>\r\nhash=h1\r\n"
      "cells=V1/N/12/1,V2/I/6/2,V3/C/20/3\r\n</report>\r\n</structure>\r\n<data>\r\n"
      "<user id=0101 name=One bbq=202401-- type=0 upid=01 shtag=1 shtag2=1>\r\n"
      "<report name=A type=basic shtag=1>\r\n1234.5,-7,\"a,b\"\r\n</report>\r\n</user>\r\n</data>\r\n";
  const std::string part = report_server::PartFile(kGuid, 0, 2, package, 0, package.size() / 2);
  return {
      Form("client/logintask.jsp", {{"id", "u1"}, {"pw", "secret"}, {"taskid", "t1"}}),
      Form("client/getlogininfo.jsp", {{"bbhid", "0101"}, {"btype", "0"}}),
      Form("client/listtask.jsp", {{"guid", "G-1"}, {"majorVersion", "2"}}),
      Form("client/downloadtask.jsp", {{"taskid", "t1"}}),
      Form("client/listcodes.do", {{"code", "REGION"}, {"topcode", "11"}, {"includeself", "true"}, {"zip", "true"}}),
      Form("client/listcodes.do", {{"op", "listall"}}),
      Multipart("client/uploaddata.jsp", {{"taskid", "t1"}, {"datasetname", ""}}, "pkg", "0101.NDT", package),
      Form("client/uploaddata.do", {{"act", "checkuser"}}),
      Multipart("client/uploaddata.do", {{"act", "upload"}, {"taskid", "t1"}, {"datasetname", ""}}, "fn", "u.NDT", package),
      Form("client/uploaddata.do", {{"act", "query"}, {"progressguid", kGuid}}),
      Multipart("client/listcellvalue.jsp", {{"defaulttaskid", "t1"}}, "package", "r.zip",
                Zip("r.txt", "JB.A1\r\nJB.B1\r\nJB.C1\r\n", root)),
      Form("client/queryserverinfo.do", {{"act", "getservervalues"}, {"taskid", "t1"}, {"options", "a%0D%0Ab"}}),
      Form("client/querylogininfs.do", {{"options", "name\r\ntitle\r\nzz"}}),
      Form("querysumchild.do", {{"taskid", "t1"}, {"options", "s\r\nt"}}),
      Form("client/queryxxb.do", {{"taskid", "t1"}, {"action", "get"}, {"bbq", "202401--"}, {"userid", "0101"}, {"btype", "0"}}),
      Form("client/listbbhofuser.jsp", {{"taskid", "t1"}}),
      Form("lockbbh.do", {{"cmd", "loadlockinfo"}, {"taskid", "t1"}, {"bbq", "202401--"}, {"userid", "0101"}, {"btype", "0"}}),
      Form("client/qset.do", {{"taskid", "t1"}, {"cls", "src"}, {"bbq", "202401--"}, {"bbhid", "0101"}, {"btype", "0"},
                              {"zbs", "z2,z1,zz"}, {"sep", ";"}}),
      Form("client/qset.do", {{"taskid", "t1"}, {"cls", "$rpt"}, {"option", "\"rpt=JB;x=1\""}, {"zbs", "A1"}}),
      Form("client/listdata.do", {{"taskid", "t1"}, {"rpt", "JB"}, {"bbq", "202401--"}, {"bbh", "0101"}, {"btype", "0"}, {"cells", "A1,B1"}}),
      Form("client/qsdata.do", {{"taskid", "t1"}, {"type", "fetch"}, {"params", "\"dataset=d1;x=2\""}}),
      Form("client/balance.do", {{"act", "getdata"}, {"ndtData", package}}),
      Form("client/balance.do", {{"act", "query"}, {"processguid", kGuid}}),
      Form("client/readstreamdata.do", {{"taskid", "t1"}, {"rpt", "JB"}, {"fieldname", "F"}, {"bbq", "202401--"},
                                        {"userid", "0101"}, {"btype", "0"}, {"subpkgsize", "4"}}),
      Form("client/downloadfile.do", {{"act", "download"}, {"guid", kGuid}, {"lackpkgindexs", "1"}, {"zip", "true"}}),
      Multipart("client/uploadfile.do", {{"act", "upload"}, {"guid", kGuid}, {"index", "0"}, {"total", "2"},
                                         {"totalsize", std::to_string(package.size())}}, "fn", "part", part),
      Form("client/uploadfile.do", {{"act", "query"}, {"guid", kGuid}}),
      Form("client/uploadstreamdata.do", {{"pkgguid", kGuid}, {"taskid", "t1"}, {"rpt", "JB"}, {"fieldname", "F"},
                                          {"bbq", "202402--"}, {"userid", "0101"}, {"btype", "0"}}),
      Form("client/downloaddata.jsp", {{"taskid", "t1"}, {"users", "0101,0"}, {"bbq", ""}}),
      Form("client/downloaddata.do", {{"act", "download"}, {"downtype", "bbhparam"}, {"taskid", "t1"},
                                      {"params", "0101\r\n0102,0\r\n"}}),
      Form("client/downloaddata.do", {{"act", "hasbbhdata"}, {"bbh", "0101"}, {"taskid", "t1"}}),
      Form("client/lockdata.jsp", {{"taskid", "t1"}, {"bbq", "202401--"}, {"bbhs", "0101,0;01,9"}, {"lock", "true"},
                                   {"lockchildren", "true"}}),
      "GET /skins/blue/main.cfg HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
      "GET /client/listtask.jsp?id=u1&pw=secret&guid=G-1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      Form("client/loginout.jsp", {}),
  };
}

Register reportServer({"reportserver", RequestSeeds,
                       [](const std::string& s) {
                         TheServer().Send(s);
                         // Now and then, and after a log-out, a session of its own again.
                         static int runs = 0;
                         if (++runs % 200 == 0 || s.find("loginout") != std::string::npos) TheServer().Login();
                       },
                       [](const std::string& s, uint64_t& random) {
                         // Mostly the body, sent with its true length, so that the handlers get it.
                         const size_t head = s.find("\r\n\r\n");
                         const size_t length = s.find("Content-Length: ");
                         if (head == std::string::npos || length == std::string::npos || length > head ||
                             NextRandom(random) % 3 == 0)
                           return MutateBytes(s, {s}, random);
                         const std::string body = s.substr(head + 4);
                         const std::string mutated = MutateBytes(body, {body}, random);
                         const size_t lineEnd = s.find("\r\n", length);
                         return s.substr(0, length) + "Content-Length: " + std::to_string(mutated.size()) +
                                s.substr(lineEnd, head + 4 - lineEnd) + mutated;
                       }});

std::vector<std::string> HeadSeeds() {
  const std::string login = "POST /client/logintask.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
  return {
      "GET /client/needrelogin.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n",
      "GET /skins/blue/main.cfg HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\nGET / HTTP/1.1\r\n\r\n",
      login + "Content-Length: 15\r\n\r\nid=u1&pw=secret",
      login + "Transfer-Encoding: CHUNKED\r\n\r\nf\r\nid=u1&pw=secret\r\n0\r\n\r\n",
      login + "Transfer-Encoding: gzip, chunked\r\nContent-Length: 3\r\n\r\nabc",
      login + "Content-Length: 100\r\nExpect: 100-continue\r\n\r\n",
      "POST /client/uploaddata.do HTTP/1.1\r\nCookie: TWSESSIONID=@SESSION@\r\nContent-Length: 536870912\r\n\r\n"
      "GET /client/needrelogin.jsp HTTP/1.1\r\n\r\n",
      "GET /client/needrelogin.jsp HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde",
      "GET / HTTP/1.1\r\nA: 1\n\nB: 2\r\nRange: bytes=0-1,2-3\r\n\r\n",
  };
}

// Mutates a head line by line: a line repeated many times, one made very long, one without its
// CR, header names and codings in another case, bytes of the seeds between.
std::string MutateHead(const std::string& input, uint64_t& random) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < input.size();) {
    size_t end = input.find('\n', at);
    end = end == std::string::npos ? input.size() : end + 1;
    lines.push_back(input.substr(at, end - at));
    at = end;
  }
  if (lines.empty()) return MutateBytes(input, {input}, random);
  std::string& line = lines[NextRandom(random) % lines.size()];
  switch (NextRandom(random) % 6) {
    case 0: {  // up to 2,000 copies
      const std::string copy = line;
      for (uint64_t n = NextRandom(random) % 2000; n > 0; --n) line += copy;
      break;
    }
    case 1:  // up to 100 KiB longer
      line.insert(line.size() / 2, std::string(NextRandom(random) % 100000, 'x'));
      break;
    case 2:  // a bare LF, or no end at all
      if (line.ends_with("\r\n")) line.erase(line.size() - (NextRandom(random) % 2 ? 2 : 1), 1);
      break;
    case 3:  // another case
      for (char& c : line)
        if (NextRandom(random) % 2) c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
      break;
    default:
      line = MutateBytes(line, {input}, random);
  }
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

// The reader alone, over the input handed out in pieces of sizes the input chooses: whatever
// comes, it never holds more than its bound and one read, nor takes more from the connection.
void ReadHeadOf(const std::string& input) {
  const report_server::HeadLimits limits;
  size_t at = 0, handed = 0;
  const report_server::ReadBytes read = [&](char* data, size_t size, report_server::Deadline) -> ssize_t {
    if (at >= input.size()) return 0;
    size_t n = std::min({size, input.size() - at, static_cast<size_t>(static_cast<unsigned char>(input[at]) % 97 + 1)});
    memcpy(data, input.data() + at, n);
    at += n;
    handed += n;
    return static_cast<ssize_t>(n);
  };
  std::string buffer;
  size_t headSize = 0;
  const auto outcome = report_server::ReadHead(read, limits, report_server::MonotonicMs() + 3600000,
                                               &buffer, &headSize);
  if (buffer.size() > limits.maxHeadBytes + 1 || handed > limits.maxHeadBytes + 1 ||
      (outcome == report_server::HeadOutcome::kComplete && (headSize > buffer.size() || headSize < 3)))
    abort();
}

Register requestHeads({"requestheads", HeadSeeds,
                       [](const std::string& s) {
                         TheServer().Send(s);
                         // Now and then: the server still answers a plain request.
                         static int runs = 0;
                         if (++runs % 100 == 0 && !TheServer().Answers()) abort();
                       },
                       MutateHead});

Register headReader({"headreader", HeadSeeds, ReadHeadOf, MutateHead});

}  // namespace
}  // namespace tw::fuzz
