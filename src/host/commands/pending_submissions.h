#pragma once
// The list of submissions still to send: the plug-in folder's "upload" sub-folder. A
// submission's package is copied into its "sending" sub-folder before it leaves and removed
// when the server confirms it; after a failure the program hears it becomes a back-up copy in
// "upload" under the name the user is told. A copy still in "sending" when a program starts was
// left by a program that ended during its submission: the start-up moves it beside the back-up
// copies and names it to the user.
#include <string>
#include <vector>

namespace tw::host {

class TPendingSubmission {
 public:
  // package: the file about to be sent; name: the back-up copy's name ("….NDT"). A copy that
  // cannot be made is logged: the submission goes on with the figures still in the workspace.
  TPendingSubmission(const std::string& package, const std::string& name);
  // Leaves a copy without an outcome listed: the next start offers it.
  ~TPendingSubmission() = default;
  TPendingSubmission(const TPendingSubmission&) = delete;
  TPendingSubmission& operator=(const TPendingSubmission&) = delete;

  // The server holds the package: the copy leaves the list.
  void Confirmed();
  // Nothing was sent, by the user's choice: the copy leaves the list.
  void Dropped() { Confirmed(); }
  // The upload failed: the copy becomes the back-up copy (made now when the list has none);
  // answers its path, "" when there is none.
  std::string Failed();

 private:
  std::string package_, name_, listed_;
};

// Moves the copies left in "sending" by programs that ended into "upload" (half-written copies
// are removed); answers the paths of the moved copies.
std::vector<std::string> ReclaimPendingSubmissions();

}  // namespace tw::host
