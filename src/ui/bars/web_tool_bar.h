#pragma once
// TWebToolBar: a band that shows a web page chosen from an address list (one address or local
// file name a line; the first that is reachable wins). There is no browser control here: the
// band shows the chosen address in a placeholder child window where the page would be.
//
// Addresses are checked on a worker thread with a short timeout, so a slow or dead server
// never holds up the message loop; the chosen address arrives as a posted message. Local files
// at the head of the list are taken at once.
#include <memory>
#include <string>
#include <vector>

#include "ui/bars/tool_bar.h"

namespace tw::ui {

class TStaticText;

class TWebToolBar : public TToolBar2 {
 public:
  explicit TWebToolBar(win::HWND parent);
  ~TWebToolBar() override;

  // Nothing when the file does not exist.
  void LoadUrlList(const std::string& fileName);
  // Stores the address; a new one that is not empty is shown.
  void SetUrl(const std::string& address);
  const std::string& GetUrl() const { return url_; }
  // Whether an address check is still running.
  bool Checking() const;

  void WndProc(TMessage& message) override;

  // How long one address may take to answer.
  static constexpr int kProbeTimeoutMs = 3000;

 private:
  struct Check;
  void StartCheck(std::vector<std::string> lines, size_t from);

  std::string url_;
  std::unique_ptr<TStaticText> view_;  // the placeholder of the page
  std::shared_ptr<Check> check_;
  std::vector<std::string> candidates_;
};

}  // namespace tw::ui
