#pragma once
// The list of submissions still to send: the plug-in folder's "upload" sub-folder. A
// submission's package is copied into its "sending" sub-folder before anything of it goes to the
// server, and removed when the server confirms it; after a failure the program hears it becomes
// a back-up copy in "upload" under the name the user is told. While its program lives the copy
// in "sending" is held (a lock the system lets go when the program ends), so a copy there that
// nobody holds was left by a program that ended during its submission: a start moves it beside
// the back-up copies and names it to the user. No copy ever replaces another.
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class THeldFile;
}

namespace tw::host {

class TPendingSubmission {
 public:
  // package: the file about to be sent; name: the back-up copy's name ("….NDT"). A copy that
  // cannot be made is logged: the submission goes on with the figures still in the workspace.
  TPendingSubmission(const std::string& package, const std::string& name);
  // Leaves a copy without an outcome listed, no longer held: the next start offers it.
  ~TPendingSubmission();
  TPendingSubmission(const TPendingSubmission&) = delete;
  TPendingSubmission& operator=(const TPendingSubmission&) = delete;

  // The server holds the package: the copy leaves the list.
  void Confirmed();
  // Nothing was sent, by the user's choice: the copy leaves the list.
  void Dropped() { Confirmed(); }
  // The submission failed: the copy becomes a back-up copy under its name, or under the name
  // with "(2)", "(3)" … before the extension when another copy has it (made now from the
  // package when the list has none); answers its path, "" when there is none.
  std::string Failed();

 private:
  std::string package_, name_;
  std::unique_ptr<vcl::THeldFile> copy_;
};

// The copies that programs which ended left in "sending", placed beside the back-up copies in
// "upload". Each keeps its name in "sending" as well, held, until Shown: a start that ends
// before the user was told leaves it there, and the next start names it again.
class TReclaimedSubmissions {
 public:
  TReclaimedSubmissions();
  // Lets go of the copies not shown (the next start names them again).
  ~TReclaimedSubmissions();
  TReclaimedSubmissions(const TReclaimedSubmissions&) = delete;
  TReclaimedSubmissions& operator=(const TReclaimedSubmissions&) = delete;

  // The copies' paths in "upload".
  const std::vector<std::string>& Paths() const { return paths_; }
  // The user has been told where they are: they leave "sending".
  void Shown();

 private:
  std::vector<std::unique_ptr<vcl::THeldFile>> held_;
  std::vector<std::string> paths_;
};

}  // namespace tw::host
