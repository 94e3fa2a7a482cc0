/*
 * Keeps fetched values by key and gathers the missing ones, so that many are asked for in one
 * command. GetValue queues a key it does not know; while collecting it answers with the
 * placeholder, and the caller asks again after FetchPending. Replies are matched to keys by
 * position alone, so the order of the queue must hold from the command to the reply.
 */
#include "model/task/calc/qs_cache.h"

#include <exception>

#include "core/commander.h"
#include "core/text_loader.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::model {

namespace {

constexpr const char* kExceptionPrefix = "EXCEPTION ";

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// Empty lines in the middle are kept, so later ones stay with their keys: "a", CRLF, CRLF, "b"
// gives three lines. A CRLF at the end adds none. Unescaping comes after the split, so its results
// cannot shift the lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(core::UnescapeAttrValue(std::string_view(text).substr(start, end - start)));
    start = end + 2;
  }
  return lines;
}

}  // namespace

void TQsCache::SetContext(const std::string& taskId, const std::string& bbqType,
                          const std::string& bbq, const std::string& bbhId,
                          const std::string& btype) {
  bool changed = false;
  for (auto [stored, given] : {std::pair{&TaskId_, &taskId}, std::pair{&BbqType_, &bbqType},
                               std::pair{&Bbq_, &bbq}, std::pair{&BbhId_, &bbhId},
                               std::pair{&Btype_, &btype}}) {
    if (*stored == *given) continue;
    *stored = *given;
    changed = true;
  }
  // Clear also turns collecting on again, so a caller that had turned it off must repeat that
  // after a change of context.
  if (changed) Clear();
}

std::string TQsCache::GetValue(const std::string& a, const std::string& b, const std::string& c,
                               const std::string& d, const std::string& e) {
  const std::string key = a + "\t" + b + "\t" + c + "\t" + d + "\t" + e;
  if (auto it = Values_.find(key); it != Values_.end()) return it->second;
  // A key asked for twice before a fetch is queued twice; the first reply line is the one kept.
  Pending_.push_back(key);
  if (Collecting_ || !FetchPending()) return kQsPending;
  auto it = Values_.find(key);
  return it == Values_.end() ? std::string(kQsPending) : it->second;
}

std::string TQsCache::PendingCommand() const { return CommandFor(Pending_); }

std::string TQsCache::CommandFor(const std::vector<std::string>& keys) const {
  auto value = [](const std::string& text) { return core::EscapeQueryValue(text); };
  return "QS client/qs.do?taskid=" + value(TaskId_) + "&bbqtype=" + value(BbqType_) + "&bbq=" +
         value(Bbq_) + "&bbhid=" + value(BbhId_) + "&btype=" + value(Btype_) +
         "&option=&params=" + value(JoinLines(keys));
}

bool TQsCache::FetchPending() {
  if (Pending_.empty()) return false;
  // The queue is emptied before the command runs, so keys queued meanwhile wait for the next
  // fetch.
  const std::vector<std::string> pending = std::move(Pending_);
  Pending_.clear();
  std::string reply;
  bool failedHere = false;
  try {
    if (Requester_) Requester_->Execute(this, CommandFor(pending), reply);
  } catch (const std::exception& e) {
    reply = kExceptionPrefix + std::string(e.what());
    failedHere = true;
  }
  if (reply.starts_with(kExceptionPrefix)) {
    if (failedHere) ui::ShowInformation(reply.substr(std::string(kExceptionPrefix).size()));
    reply.clear();
  }
  const std::vector<std::string> lines = SplitLines(reply);
  // After a failure the empty values are cached too, so these keys are not asked for again until
  // Clear.
  for (size_t i = 0; i < pending.size(); ++i)
    Values_.emplace(pending[i], i < lines.size() ? lines[i] : std::string());
  return true;
}

void TQsCache::Clear() {
  Pending_.clear();
  Values_.clear();
  Collecting_ = true;
}

}  // namespace tw::model
