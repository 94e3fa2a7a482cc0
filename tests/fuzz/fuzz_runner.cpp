/*
 * Feeds a registered target with its seeds and then with random variations of them until the time
 * is up, or replays given files. Targets enter a shared table through Register objects, and Run
 * picks one by name. Before each call the input and its start time are stored in globals, which
 * the crash handlers and the watchdog thread read. A crash, an escaped exception, a timeout or too
 * much memory ends the process after the input has been written to the dump file.
 */
#include "fuzz_runner.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <typeinfo>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Tells Run to use the sanitizer's death callback in place of an address space limit.
#define TW_FUZZ_ASAN 1
// The sanitizer's runtime calls this by name at startup for its default options. A single
// allocation above 1024 MB ends in a report instead of a null pointer.
extern "C" const char* __asan_default_options() {
  return "handle_abort=1:max_allocation_size_mb=1024:allocator_may_return_null=0:"
         "detect_leaks=0:abort_on_error=1";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1:abort_on_error=1"; }
#endif

namespace tw::fuzz {
namespace {

// A local static is built on first use, so Register objects in other source files can add targets
// before main, whatever the order of initialization.
std::map<std::string, Target>& Targets() {
  static std::map<std::string, Target> targets;
  return targets;
}

// The input under test, for the crash handlers (written with plain system calls there).
std::string g_input;
// A fixed array, so that a handler can use the path without allocating memory.
char g_dumpPath[512] = "fuzz-crash.bin";
// Zero means that no input is running; the watchdog then measures no time.
std::atomic<int64_t> g_startedNs{0};
// The first input of a process also makes what the target keeps (a task opened, a server
// started): it has this long, however short the limit.
constexpr int64_t kFirstInputNs = int64_t(60e9);
std::atomic<bool> g_firstInput{true};
pthread_t g_mainThread;

// The steady clock isn't moved by changes to the system time, which could otherwise fake a
// timeout.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Also runs inside signal handlers, where the heap may be damaged or locked, so it neither
// allocates nor uses stdio.
void DumpInput() {
  int fd = open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  // One write may take only part of the data, so the rest is offered again until done or refused.
  while (done < g_input.size()) {
    ssize_t n = write(fd, g_input.data() + done, g_input.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  const char note[] = "\n[fuzz] input written to ";
  (void)!write(2, note, sizeof note - 1);
  (void)!write(2, g_dumpPath, strlen(g_dumpPath));
  (void)!write(2, "\n", 1);
}

void OnSignal(int sig) {
  DumpInput();
  // With the default action restored, raising the signal again ends the process with its real
  // cause visible to the caller, and the handler doesn't run twice.
  signal(sig, SIG_DFL);
  raise(sig);
}

// Input that runs past the limit, or a process that grows past the memory bound, counts as a
// fault: the main thread is aborted so that its stack shows where it was.
void Watchdog(int64_t limitNs, long maxRssMb) {
  const long page = sysconf(_SC_PAGESIZE);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int64_t started = g_startedNs.load();
    bool late = started != 0 && NowNs() - started > (g_firstInput ? std::max(limitNs, kFirstInputNs) : limitNs);
    // Stays 0 if the file can't be read, so the memory bound is skipped for that round.
    long rssMb = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
      long size = 0, rss = 0;
      // The counts are in pages: 800000 pages of 4096 bytes make 3125 MB.
      if (fscanf(f, "%ld %ld", &size, &rss) == 2) rssMb = rss * page / (1024 * 1024);
      fclose(f);
    }
    if (late || rssMb > maxRssMb) {
      fprintf(stderr, "\n[fuzz] %s\n", late ? "TIMEOUT: one input ran past the limit"
                                            : "MEMORY: the process grew past the bound");
      // Sent to the main thread itself, since a plain abort would show the watchdog's own stack.
      pthread_kill(g_mainThread, SIGABRT);
      // Leaves time for the handler to write the input; if the process still hangs after that, it
      // is ended without cleanup.
      std::this_thread::sleep_for(std::chrono::seconds(30));
      _exit(3);
    }
  }
}

// The zero byte is built by count and character, because a literal "\0" would convert to an empty
// string.
const std::vector<std::string> kDelimiters = {
    "\r\n", "\n", "\r", "=", ";", ",", "\"", "'", "<", ">", "/", "/>", "</", "|", " ", "\\",
    "#", "[", "]", "(", ")", "{", "}", "\t", std::string(1, '\0'), ":", ".", "-", "+", "*",
    "<?", "?>", "&", "&#", "%", "$", "@", "^", "!", "~", "..\\", "../", "\"\"", "=\"", "<a>"};
const std::vector<std::string> kNumbers = {
    "0", "-1", "1", "99999999999", "-2147483648", "2147483647", "2147483648", "4294967295",
    "4294967296", "-9223372036854775808", "18446744073709551616", "1e308", "1e-308", "-1e309",
    "999999999999999999999999999999", "0x7fffffff", "65535", "65536", "1000000", "16384",
    "nan", "inf", "-0", "0.000000000000000000001", "1.", ".5", "1e", "1e+"};
const std::vector<std::string> kGbk = {"\x81", "\xff", "\x80", "\xa1\xa1", "\xfe\x40", "\xfe",
                                       "\xb1\xa8", "\x81\x30", "\xd6\xd0\xce\xc4", "\xa1",
                                       "\x81\x7f", "\xff\xff", "\xef\xbb\xbf"};

// Gives a number from 0 to n - 1. The check for 0 avoids a division by zero.
size_t Below(uint64_t& r, size_t n) { return n == 0 ? 0 : NextRandom(r) % n; }

// The list must not be empty, as index 0 would be read regardless.
std::string Pick(const std::vector<std::string>& list, uint64_t& r) {
  return list[Below(r, list.size())];
}

// A place inside the input, now and then at a line start or right after a delimiter-like
// byte, so that inserted texts land where readers look.
size_t Place(const std::string& s, uint64_t& r) {
  if (s.empty()) return 0;
  // The added 1 makes the very end a possible place.
  size_t at = Below(r, s.size() + 1);
  if (NextRandom(r) % 3 == 0) {
    while (at < s.size() && s[at] != '\n' && s[at] != '=' && s[at] != '"' && s[at] != ' ' &&
           s[at] != '<' && s[at] != ',')
      ++at;
    // Steps behind the byte found: in "a=b" a start at 0 gives 2, just before the value.
    if (at < s.size()) ++at;
  }
  return at;
}

// Changes s in place and needs at least one seed for the splice. Doubled case labels make
// delimiters and splices twice as likely as the other changes.
void MutateOnce(std::string& s, const std::vector<std::string>& seeds, uint64_t& r) {
  switch (NextRandom(r) % 14) {
    case 0:  // flip a bit
      if (!s.empty()) s[Below(r, s.size())] ^= char(1u << Below(r, 8));
      break;
    case 1:  // set a byte
      if (!s.empty()) s[Below(r, s.size())] = char(NextRandom(r));
      break;
    case 2:  // cut the end
      s.resize(Below(r, s.size() + 1));
      break;
    case 3:  // cut a piece out
      if (!s.empty()) {
        size_t at = Below(r, s.size());
        // Removes 1 to 64 bytes, but no more than remain behind the start.
        s.erase(at, Below(r, std::min<size_t>(s.size() - at, 64)) + 1);
      }
      break;
    case 4:
    case 5:  // a delimiter
      s.insert(Place(s, r), Pick(kDelimiters, r));
      break;
    case 6:  // a number
      s.insert(Place(s, r), Pick(kNumbers, r));
      break;
    case 7: {  // a number in place of a run of digits
      if (s.empty()) break;
      // The search starts at a random place and may land inside a number: from index 3 of "x=123"
      // only "23" is replaced. Without a digit from there on, the input stays as it is.
      size_t at = s.find_first_of("0123456789", Below(r, s.size()));
      if (at == std::string::npos) break;
      size_t end = s.find_first_not_of("0123456789", at);
      if (end == std::string::npos) end = s.size();
      s.replace(at, end - at, Pick(kNumbers, r));
      break;
    }
    case 8:  // odd GBK bytes (at the end, a lone lead byte)
      if (NextRandom(r) % 4 == 0)
        s += Pick(kGbk, r);
      else
        s.insert(Place(s, r), Pick(kGbk, r));
      break;
    case 9:
    case 10: {  // splice with a seed
      const std::string& other = seeds[Below(r, seeds.size())];
      if (other.empty()) break;
      size_t from = Below(r, other.size());
      size_t len = Below(r, std::min<size_t>(other.size() - from, 512)) + 1;
      s.insert(Below(r, s.size() + 1), other, from, len);
      break;
    }
    case 11: {  // duplicate a piece (repeated blocks, nested tags)
      if (s.empty()) break;
      size_t at = Below(r, s.size());
      size_t len = Below(r, std::min<size_t>(s.size() - at, 256)) + 1;
      // A copy of the piece is needed, since s changes with each insertion. The copies end up side
      // by side in front of the original.
      std::string piece = s.substr(at, len);
      int times = 1 + int(Below(r, 4));
      for (int i = 0; i < times; ++i) s.insert(at, piece);
      break;
    }
    case 12: {  // swap two lines' worth of bytes
      if (s.size() < 4) break;
      // Exchanges one byte at each of two places, so the length stays the same; both places may
      // coincide.
      size_t a = Below(r, s.size()), b = Below(r, s.size());
      std::swap(s[a], s[b]);
      break;
    }
    case 13:  // a long run of one byte
      s.insert(Below(r, s.size() + 1), std::string(Below(r, 5000) + 1, char(NextRandom(r))));
      break;
  }
}

int Usage() {
  fprintf(stderr,
          "usage: tw_fuzz TARGET [--seconds N] [--limit-ms M] [--seed S] [--out FILE]\n"
          "       tw_fuzz TARGET --replay FILE...\n"
          "       tw_fuzz --list\n");
  // The exit code 2 stands apart from 1 for an unexpected exception and 3 for a process the
  // watchdog had to end.
  return 2;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string name = argv[1];
  if (name == "--list") {
    for (auto& [n, t] : Targets()) printf("%s\n", n.c_str());
    return 0;
  }
  auto it = Targets().find(name);
  if (it == Targets().end()) return Usage();
  Target& target = it->second;
  double seconds = 60;
  int64_t limitMs = 5000;
  // Mixing in the process id lets runs started in the same second take different paths; --seed
  // replaces this with a repeatable start.
  uint64_t random = uint64_t(time(nullptr)) ^ uint64_t(getpid()) << 20;
  std::vector<std::string> replay;
  // Set before the options are read, so that --out can override it.
  std::snprintf(g_dumpPath, sizeof g_dumpPath, "fuzz-%s-crash.bin", name.c_str());
  // An option without its value falls through to the usage text. --replay takes all remaining
  // arguments as files, so other options must come before it.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = atof(argv[++i]);
    else if (a == "--limit-ms" && i + 1 < argc) limitMs = atoll(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) random = strtoull(argv[++i], nullptr, 10);
    else if (a == "--out" && i + 1 < argc) std::snprintf(g_dumpPath, sizeof g_dumpPath, "%s", argv[++i]);
    else if (a == "--replay") {
      while (i + 1 < argc) replay.push_back(argv[++i]);
    } else return Usage();
  }
  // Has to be set before the watchdog starts, which sends its signal to this thread.
  g_mainThread = pthread_self();
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) signal(sig, OnSignal);
#ifdef TW_FUZZ_ASAN
  __sanitizer_set_death_callback(DumpInput);
#else
  // Caps the address space at 4 GB, so a runaway allocation fails. The sanitizer build can't have
  // this limit, because its shadow memory reserves far more address space.
  rlimit as{size_t(4) << 30, size_t(4) << 30};
  setrlimit(RLIMIT_AS, &as);
#endif
  // Reached by exceptions not derived from std::exception, among others. SIGABRT goes back to its
  // default first, or abort would write the input a second time.
  std::set_terminate([] {
    fprintf(stderr, "[fuzz] terminate (an exception escaped)\n");
    DumpInput();
    signal(SIGABRT, SIG_DFL);
    abort();
  });
  // The limit is turned from milliseconds into nanoseconds: 5000 becomes 5e9. The thread is
  // detached because its loop has no normal end.
  std::thread(Watchdog, limitMs * 1000000, 3000L).detach();

  auto runOne = [&](const std::string& input) {
    // Stored before the target runs, so that a handler finds the input that caused the fault.
    g_input = input;
    g_startedNs = NowNs();
    try {
      target.run(input);
    } catch (const std::exception& e) {
      // A target has to catch the exceptions it expects; one that arrives here counts as a fault.
      fprintf(stderr, "\n[fuzz] UNEXPECTED %s: %s\n", typeid(e).name(), e.what());
      DumpInput();
      _exit(1);
    }
    // Cleared before the first-input flag: the other way round, the short limit could be applied
    // to a long first input still marked as running.
    g_startedNs = 0;
    g_firstInput = false;
  };

  // The files run in one process, so state kept by the target carries over from one to the next. A
  // fault ends the process, so the closing message means that each file ran through.
  if (!replay.empty()) {
    for (const std::string& file : replay) {
      fprintf(stderr, "[fuzz] replay %s\n", file.c_str());
      const int64_t started = NowNs();
      runOne(ReadFile(file));
      fprintf(stderr, "[fuzz] %lld ms\n", (long long)((NowNs() - started) / 1000000));
    }
    fprintf(stderr, "[fuzz] replay passed\n");
    return 0;
  }

  std::vector<std::string> seeds = target.seeds();
  // Picking a base and splicing both index into the seeds, so one empty seed stands in when the
  // target has none.
  if (seeds.empty()) seeds.push_back(std::string());
  fprintf(stderr, "[fuzz] %s: %zu seeds, %.0f s, limit %lld ms\n", name.c_str(), seeds.size(),
          seconds, (long long)limitMs);
  for (const std::string& s : seeds) runOne(s);  // the seeds themselves must pass
  // Counted from here, so the time spent on the seeds doesn't shorten the random part.
  const int64_t end = NowNs() + int64_t(seconds * 1e9);
  long runs = 0;
  int64_t lastNote = NowNs();
  while (NowNs() < end) {
    const std::string& base = seeds[Below(random, seeds.size())];
    std::string input;
    // A target's own mutator is optional. Where there is one, it makes about three of four inputs,
    // and the general byte changes make the rest.
    if (target.mutate && NextRandom(random) % 4 != 0) {
      input = target.mutate(base, random);
    } else {
      input = base;
      int n = 1 + int(Below(random, 4));
      for (int k = 0; k < n; ++k) MutateOnce(input, seeds, random);
    }
    runOne(input);
    ++runs;
    if (NowNs() - lastNote > int64_t(30e9)) {
      fprintf(stderr, "[fuzz] %s: %ld runs\n", name.c_str(), runs);
      lastNote = NowNs();
    }
  }
  fprintf(stderr, "[fuzz] %s: %ld runs, no fault\n", name.c_str(), runs);
  return 0;
}

}  // namespace

Register::Register(Target target) {
  // The name is copied out first because the target is moved in the same call. If a name is
  // registered twice, emplace keeps the first target.
  std::string name = target.name;
  Targets().emplace(std::move(name), std::move(target));
}

// Advances the caller's state, so the same starting state gives the same sequence and with it the
// same choices.
uint64_t NextRandom(uint64_t& state) {
  // splitmix64
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

std::string MutateBytes(const std::string& input, const std::vector<std::string>& seeds,
                        uint64_t& random) {
  std::string s = input;
  int n = 1 + int(Below(random, 4));
  // Without seeds the input itself becomes the only source for splices, as MutateOnce needs one.
  for (int k = 0; k < n; ++k) MutateOnce(s, seeds.empty() ? std::vector<std::string>{input} : seeds, random);
  return s;
}

std::string FixturePath(std::string_view relative) {
  // The environment variable takes precedence over the directory set at build time.
  const char* env = getenv("TW_FIXTURES");
  std::string root = env ? env : TW_FUZZ_FIXTURES;
  return root + "/" + std::string(relative);
}

// A file that can't be opened gives an empty string and no error, so replaying a wrong path runs
// the empty input.
std::string ReadFile(const std::string& localPath) {
  std::ifstream in(localPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tw::fuzz

int main(int argc, char** argv) { return tw::fuzz::Run(argc, argv); }
