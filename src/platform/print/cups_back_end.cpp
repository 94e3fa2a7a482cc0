// The CUPS back end: destinations of the scheduler as printers, PDF files as jobs.
#include <cups/cups.h>

#include <string>

#include "platform/print/back_end.h"
#include "platform/text/encoding.h"

namespace printing {
namespace {

// One connection per call, closed on every path.
class Connection {
 public:
  // A failed connection leaves the handle null instead of throwing, so users must test get()
  // before the first request.
  explicit Connection(const std::string& server) {
    std::string host = server.empty() ? cupsServer() : server;
    int port = ippPort();
    // "host:port"; a socket path ("/run/cups/cups.sock") has no port.
    if (!host.empty() && host[0] != '/') {
      // Only a single colon separates a port: "localhost:8631" becomes host "localhost" and port
      // 8631, while a name with several colons, such as the IPv6 address "::1", stays whole.
      if (size_t colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
      }
    }
    // Blocking mode with a connection timeout of 5000 ms, so an unreachable scheduler holds the
    // caller up for a limited time.
    http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
  }
  ~Connection() {
    if (http_) httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

 private:
  http_t* http_ = nullptr;
};

// The destination's default resolution; 300 dpi when the printer does not say.
void ReadResolution(http_t* http, cups_dest_t* dest, PrinterInfo& info) {
  cups_dinfo_t* dinfo = cupsCopyDestInfo(http, dest);
  // Without destination details the 300 dpi preset in PrinterInfo stays.
  if (!dinfo) return;
  if (ipp_attribute_t* a = cupsFindDestDefault(http, dest, dinfo, "printer-resolution")) {
    ipp_res_t units;
    int y = 0;
    int x = ippGetResolution(a, 0, &y, &units);
    // Converts dots per centimetre to dots per inch, rounded: 118 gives 299.72, hence 300.
    if (units == IPP_RES_PER_CM) {
      x = static_cast<int>(x * 2.54 + 0.5);
      y = static_cast<int>(y * 2.54 + 0.5);
    }
    if (x > 0 && y > 0) {
      info.dpiX = x;
      info.dpiY = y;
    }
  }
  // The attribute found above belongs to dinfo, so this waits until its values have been read.
  cupsFreeDestInfo(dinfo);
}

class CupsBackEnd : public PrinterBackEnd {
 public:
  explicit CupsBackEnd(std::string server) : server_(std::move(server)) {}

  std::vector<PrinterInfo> ListPrinters() override {
    std::vector<PrinterInfo> printers;
    Connection c(server_);
    if (!c.get()) return printers;  // no scheduler: no printer
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(c.get(), &dests);
    for (int i = 0; i < count; ++i) {
      if (dests[i].instance) continue;  // instances are option sets of a printer listed already
      PrinterInfo info;
      info.name = text::Utf8ToGbk(dests[i].name);
      info.isDefault = dests[i].is_default != 0;
      // Asks about each destination separately, so a long list takes noticeably longer; TPrinter
      // caches the result.
      ReadResolution(c.get(), &dests[i], info);
      printers.push_back(info);
    }
    cupsFreeDests(count, dests);
    return printers;
  }

  void SubmitJob(const std::string& printer, const std::string& pdfPath, const JobTicket& ticket) override {
    Connection c(server_);
    if (!c.get()) throw PrintError("无法连接打印服务:" + text::Utf8ToGbk(cupsLastErrorString()));
    cups_option_t* options = nullptr;
    int count = 0;
    // cupsAddOption may reallocate the array and returns the new count; both are needed to free
    // it.
    if (!ticket.media.empty()) count = cupsAddOption("media", ticket.media.c_str(), count, &options);
    const std::string title = text::GbkToUtf8(ticket.title.empty() ? "Tallyweir" : ticket.title);
    int job = cupsPrintFile2(c.get(), text::GbkToUtf8(printer).c_str(), pdfPath.c_str(), title.c_str(), count, options);
    // Released before the result is checked, so that a refusal does not leak the options.
    cupsFreeOptions(count, options);
    // Job numbers are positive; 0 means that the scheduler took no job.
    if (job <= 0) throw PrintError("打印作业被拒绝:" + text::Utf8ToGbk(cupsLastErrorString()));
  }

 private:
  std::string server_;
};

}  // namespace

std::unique_ptr<PrinterBackEnd> MakeCupsBackEnd(const std::string& server) {
  return std::make_unique<CupsBackEnd>(server);
}

}  // namespace printing
