/*
 * Keeps one atomic offset in seconds from the system clock: setting 1500 at system time 1000
 * stores 500.
 */
#include "server_clock.h"

#include <atomic>
#include <ctime>

namespace report_server {
namespace {

std::atomic<long long> shift{0};

}  // namespace

long long ServerNow() { return static_cast<long long>(std::time(nullptr)) + shift.load(); }

void SetServerNow(long long when) { shift.store(when - static_cast<long long>(std::time(nullptr))); }

}  // namespace report_server
