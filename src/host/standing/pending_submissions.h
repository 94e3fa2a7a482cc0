#pragma once
// The list of submissions still to send: the plug-in folder's "upload" sub-folder. A
// submission's package is copied into its "sending" sub-folder before anything of it goes to the
// server, and removed when the server confirms it; after a failure the program hears it becomes
// a back-up copy in "upload" under the name the user is told, and leaves "sending" only once the
// user was told (a program that ends in between leaves it in both, one file: the next start names
// it as any copy left in "sending"). While its program lives the copy
// in "sending" is held (a lock the system lets go when the program ends), so a copy there that
// nobody holds was left by a program that ended during its submission: a start moves it beside
// the back-up copies and names it to the user, unless its name (or its emptied bytes) says that
// the server confirmed it or that it was never sent. No copy ever replaces another.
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
  // cannot be made is logged and said by Failure(): the submission asks before it goes on
  // without one.
  TPendingSubmission(const std::string& package, const std::string& name);
  // Leaves a copy without an outcome listed, no longer held: the next start offers it.
  ~TPendingSubmission();
  TPendingSubmission(const TPendingSubmission&) = delete;
  TPendingSubmission& operator=(const TPendingSubmission&) = delete;

  // Why the package has no copy in the list, in the user's words ("" when it has one).
  const std::string& Failure() const { return failure_; }
  // The copy in "sending" while it is held (synced, the package's very bytes); "" when none.
  std::string CopyPath() const;
  // The server holds the package: the copy leaves the list. On a disk that cannot remove it, it
  // is named as confirmed (or, where no name can change, emptied): no start offers it.
  void Confirmed();
  // Nothing was sent, by the user's choice: the copy leaves the list, as after Confirmed.
  void Dropped();
  // The submission failed: the copy becomes a back-up copy under its name, or under the name
  // with "(2)", "(3)" … before the extension when another copy has it (made now from the
  // package when the list has none); answers its path, "" when there is none. It keeps its
  // name in "sending", held, until Told.
  std::string Failed();
  // The user has been told where the back-up copy is: it leaves "sending". Until then (the
  // program ending first) every start names it.
  void Told();

 private:
  // The copy leaves the list; one that cannot go gets the tail on its name.
  void Settle(const std::string& tail);

  std::string package_, name_, failure_;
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
