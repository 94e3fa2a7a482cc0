#pragma once
// Files that clients send in parts (client/uploadfile.do): each part file is checked and its
// bytes kept under uploads/<guid>/<index>; the join puts them together as uploads/<guid>.pkg,
// which the upload that names the guid then takes. Guids have the GUID form, so that no guid's
// parts folder can be taken for another's joined file. A package belongs to the account that
// sent its first part (uploads/<guid>/owner, then uploads/<guid>.owner): to any other account
// its guid names nothing. An account keeps at most kMaxOpenPerAccount packages here: a further
// one drops its oldest.
#include <mutex>
#include <optional>
#include <string>

#include "kept_answers.h"
#include "reply_pairs.h"

namespace report_server {

// The head and data of a part file as the client writes it: "<head>", name=value lines,
// "</head>", "<data>", then "size" bytes. Nothing when it is not such a file.
struct PartFileContent {
  std::string guid;
  long long index = -1, size = -1, total = -1, totalSize = -1;
  std::string data;
};
std::optional<PartFileContent> ParsePartFile(const std::string& bytes);

class PartUploads {
 public:
  // The most parts and bytes one package may have.
  static constexpr long long kMaxParts = 100000;
  static constexpr long long kMaxBytes = 2147483647;
  static constexpr size_t kMaxOpenPerAccount = 8;

  explicit PartUploads(std::string root);

  struct Answer {
    bool ok = false;
    Pairs pairs;          // the reply's message pairs
    std::string failure;  // the message of a refusal
  };
  // Keeps one part; answers "success" (parts held), "guid" and "lackpkgindexs" (the parts still
  // missing, separated by ","). The part numbered loseIndex is taken as lost on its first
  // arrival (-1: none).
  Answer Upload(const std::string& owner, const std::string& guid, const std::string& index, const std::string& total,
                const std::string& totalSize, const std::string& partFile, long long loseIndex);
  // Joins the parts of a package whose parts are all there: "status=COMBINED"; a package with
  // parts missing answers "status=EXCEPTION" and a "msg", and its parts are dropped (the client
  // gives the package up).
  Answer Join(const std::string& owner, const std::string& guid);
  // The client gave the package up: its parts and joined file are dropped; "status=CANCEL".
  Answer Cancel(const std::string& owner, const std::string& guid);
  // The joined package of the guid, taken away; nothing when there is none.
  std::optional<std::string> TakeJoined(const std::string& owner, const std::string& guid);
  // The joined package of the guid moved to a name of its own, which no later join or cancel
  // of the guid touches: what the caller reads there is what it keeps. The caller moves or
  // removes it. Nothing when there is none.
  std::optional<std::string> TakeJoinedFile(const std::string& owner, const std::string& guid);
  // The requests whose replies are kept for the request sent again (its reply lost): the join of
  // the guid's parts, and the request that took the joined package (the joined file is gone by
  // then, the answer is not).
  enum class Asked { kJoin, kTake };
  // A part sent anew under the guid ends what was kept for it. An account keeps the replies of its
  // last kMaxOpenPerAccount packages answered, both replies of a package counting as one; a server
  // that starts again keeps none.
  void KeepReply(const std::string& owner, const std::string& guid, Asked asked, std::string reply);
  std::optional<std::string> KeptReply(const std::string& owner, const std::string& guid, Asked asked);
  // Removes parts folders and joined files not touched for maxAgeSeconds (abandoned sends).
  int Sweep(long long maxAgeSeconds);

 private:
  // True when the guid's package (parts or joined) belongs to the owner; the caller holds the lock.
  bool Owns(const std::string& owner, const std::string& guid) const;
  // Drops the owner's oldest packages until a new one fits its bound; the caller holds the lock.
  void MakeRoomFor(const std::string& owner);

  std::string root_;
  std::mutex mutex_;
  KeptAnswers replies_{kMaxOpenPerAccount};
};

}  // namespace report_server
