#pragma once
// The reply every client path answers in, and the refusals and messages the handlers share.
#include <stdexcept>
#include <string>

#include "reply_pairs.h"

namespace httplib {
struct Response;
}

namespace report_server {

constexpr const char* kReplyType = "text/plain; charset=GBK";
constexpr const char* kAccountUnreadable = "无法读取账户信息,请稍后再试!";
// A task whose files could not be read: nothing of it was judged.
constexpr const char* kTaskUnreadable = "服务器无法读取任务,请稍后再试!";
constexpr const char* kNoSession = "未登录或登录已超时!";
// A reply the server's bytes for replies could not take in time.
constexpr const char* kNoRoomForReply = "服务器忙,请稍后再试!";
// A request about one unit's record that names no unit.
constexpr const char* kNoUnitNamed = "请求没有指明单位!";
// An upload whose storing failed and could not be taken back: a start may serve it.
constexpr const char* kUnsettledUpload = "服务器保存数据时出错，无法确定数据是否已经保存!";
// The form of the job paths' message pairs when no test switch names one: one pair a line.
constexpr PairForm kJobPairForm = PairForm::kLines;

// A request the server will not serve, with the reason the client is told.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The reply format every client path answers in.
std::string Reply(const std::string& result, const std::string& message = {}, const std::string& payload = {},
                  const std::string& option = {});

// Sets the reply's body, taken over (a large one is not copied again).
void Answer(httplib::Response& res, std::string body);

std::string Deflate(const std::string& bytes);

}  // namespace report_server
