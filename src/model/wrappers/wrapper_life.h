#pragma once
// The wrappers that views and scripts hold keep only borrowed pointers to model objects, yet a
// script may keep a wrapper after its task was closed or its report unloaded. The owner of a
// model object keeps a TLifeToken and ends it when the object goes; every wrapper over the
// object keeps a TLifeWatch and checks it before it touches the object, so a late call raises
// a clear error instead of reading freed memory.
#include <memory>
#include <string>

namespace tw::model {

class TLifeWatch {
 public:
  // A watch of no token: never alive.
  TLifeWatch() = default;
  bool Alive() const { return flag_ && *flag_; }
  // Raises what + "已关闭，接口不能再使用" once the object is gone.
  void Check(const char* what) const;
  // Expires when the object goes: for holders that can only test a weak pointer.
  std::weak_ptr<const void> Anchor() const { return anchor_; }

 private:
  friend class TLifeToken;
  TLifeWatch(std::shared_ptr<const bool> flag, std::weak_ptr<const void> anchor)
      : flag_(std::move(flag)), anchor_(std::move(anchor)) {}
  std::shared_ptr<const bool> flag_;
  std::weak_ptr<const void> anchor_;
};

// The shared parts are made at the first watch: most objects (a task's hundreds of reports)
// are never watched. Like the objects that own one, a token is used from one thread.
class TLifeToken {
 public:
  TLifeToken() = default;
  ~TLifeToken() { End(); }
  TLifeToken(const TLifeToken&) = delete;
  TLifeToken& operator=(const TLifeToken&) = delete;

  TLifeWatch Watch() const {
    if (!flag_) {
      flag_ = std::make_shared<bool>(!ended_);
      if (!ended_) anchor_ = std::make_shared<char>(0);
    }
    return TLifeWatch(flag_, anchor_);
  }
  // Every watch taken so far reads gone from now on; later watches too.
  void End() {
    ended_ = true;
    if (flag_) *flag_ = false;
    anchor_.reset();
  }
  bool Alive() const { return !ended_; }

 private:
  mutable std::shared_ptr<bool> flag_;
  mutable std::shared_ptr<const void> anchor_;  // only the token owns it; End drops it
  bool ended_ = false;
};

// The names the checks give in their message.
inline constexpr const char* kLifeTask = "任务";
inline constexpr const char* kLifeReport = "报表";

}  // namespace tw::model
