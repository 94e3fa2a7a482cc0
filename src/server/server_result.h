#pragma once
// TServerResult: the header of every server reply. Blocks "<result>", "<message>",
// "<exception>" and "<option>" (each up to its closing line), then the line "<detail>" after
// which every byte is the payload.
#include <functional>
#include <string>

namespace vcl {
class TStream;
}

namespace tw::server {

class TServerResult {
 public:
  // Reads the header from the stream's position and leaves the stream at the payload (at its
  // end without "<detail>"). Fails with "服务器返回错误页面!" for an HTML page (saved to
  // "c:\~~~brelkinerror.htm" and shown), and with "end of stream" for a block without its
  // closing line or a reply without a "<result>" block.
  void Parse(vcl::TStream& reply);

  bool IsOK() const { return result_ == "OK"; }
  // The option key "format" is "zip": the payload is a zlib stream.
  bool IsZip() const;
  const std::string& Result() const { return result_; }
  const std::string& Message() const { return message_; }
  const std::string& ExceptionText() const { return exception_; }
  const std::string& Option() const { return option_; }

 private:
  std::string result_, message_, exception_, option_;
};

// The file an HTML error page of the server is saved to.
inline constexpr const char* kErrorPageFile = "c:\\~~~brelkinerror.htm";
// Shows a saved error page (the host installs its viewer; without one nothing is shown).
using TErrorPageViewer = std::function<void(const std::string& fileName)>;
TErrorPageViewer SetErrorPageViewer(TErrorPageViewer viewer);

}  // namespace tw::server
