#pragma once
// The report server's connections: each request's head is read under bounds (request_head.h)
// before the HTTP library parses it, a head that breaks them is answered and the connection
// closed. Requests are read and replies sent by the event loops of the waiting room
// (waiting_room.h): an answering thread is taken only by a request that has come whole, and
// never waits on a socket; one the server answers from memory is answered by its loop. A body
// the room does not take (one the server refuses on its head) is never read: the reply to its
// request ends the connection. A reply after which the connection ends says "Connection:
// close": one the library gave before it read all of its request, one a handler ends, one that
// says so itself. What is left unread is never read as the next request.
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "request_head.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace report_server {

struct OpenedFile;

struct GuardSettings {
  HeadLimits limits;
  // A head (and a small body) must arrive within this time of its first byte.
  long long headTimeoutMs = 10000;
  // The body and content type of the answer to a refused head of this status.
  std::function<std::string(int status)> refusalBody;
  std::string refusalType;
  // A reply (or a long body) waits at most this long for the client to take (or send) any more
  // of it: a slow client is served however long the whole takes, a stalled one is cut.
  long long stallTimeoutMs = 5000;
  // A reply waits at most this long for the room's bytes to take it before it is made.
  long long replyRoomWaitMs = 30000;
  // Requests one kept-alive connection carries before it ends: as many as common servers allow,
  // so that a client seldom opens a connection (over TLS, a handshake) anew.
  size_t requestsPerConnection = 1000;
  // Threads answering requests whose heads came whole.
  size_t workerThreads = 64;
  // Of them, those answering strangers' requests (connections with no account) at most, and never
  // more than half: a crowd's logins of names that are no account (each a password hashed) take
  // no more than the cores, and leave the other threads to accounts.
  size_t strangerThreads = std::max(1u, std::thread::hardware_concurrency());
  // Event loops owning the connections; 0: one per core the process may run on.
  size_t eventLoops = 0;
  // Connections in the room from one client address (and of one account), and from all; the
  // bytes they hold (requests, replies' own bytes) per address or account, and in all. Past a
  // bound one connection of that address or account (or of the one with the most) is closed.
  size_t connectionsPerAddress = 256;
  size_t waitingConnections = 4096;
  size_t perOwnerBytes = 96u << 20;
  size_t waitingBytes = 256u << 20;
  // A body stated this long or shorter must come whole within the head time.
  size_t smallBody = 8192;
  // The most body bytes taken for a whole head, and the account it comes from in *owner (left
  // empty for none); a longer body is never read. What it leaves in *held is kept from then
  // until a handler lets it go (ReleaseHeadHold) or the request ends, whichever way: read whole
  // and answered, cut short, or closed for a bound. Called on the room's thread: it must not wait.
  std::function<size_t(std::string_view head, std::string* owner, std::shared_ptr<void>* held)> bodyAllowed;
  // Whether a request whose head this is needs neither the disk nor long work (the server
  // answers it from memory): the event loop that read it answers it at once, and it never waits
  // for an answering thread. Called on a loop's thread: it must not wait.
  std::function<bool(std::string_view head)> answersAtOnce;
  // Of those, a request whose 200 reply the server makes from memory without the library (it
  // logs the request itself): the reply's body, shared by every reply that sends it, and its
  // type. False leaves the request to the library. Called on a loop's thread: it must not wait.
  struct QuickReply {
    bool close = false;  // the client asked to close after the reply
    std::string contentType;
    std::shared_ptr<const std::string> body;
  };
  std::function<bool(std::string_view head, QuickReply* reply)> quickReply;
  // Called with every reply before its head is written (the server's post-routing handler;
  // the guard keeps that place for itself).
  std::function<void(const httplib::Request&, httplib::Response&)> beforeReply;
};

// An HTTP server, or HTTPS with a certificate and key file, whose connections are guarded.
std::unique_ptr<httplib::Server> MakeGuardedServer(const GuardSettings& settings, const std::string& certFile,
                                                   const std::string& keyFile);

// Serves the listening socket (bound and listening) with a server made above until
// StopGuarded, which may come first, from another thread: then this returns at once.
void ServeGuarded(httplib::Server& server, int listenSocket);
void StopGuarded(httplib::Server& server);

// From a handler, for the request being answered on this thread: the connection ends after the
// reply.
void CloseAfterReply();
// From a handler: the connection carries the account from now on (its password was right),
// counted as the account's and its requests answered as the account's until one names another.
void CarriesAccount(const std::string& id);
// From a handler: what bodyAllowed tied to the request as its head came is let go now (the
// handler holds its own from here).
void ReleaseHeadHold();
// From a handler: the connection ends without a byte of the reply (a test's lost reply).
void DropReply();
// From a handler, before it makes a reply that will hold about this many bytes (its copies
// as it is made included): they count against the room's bounds from now, once they fit,
// waited for a while. False when they did not fit in time: the reply must not be made.
bool HoldForReply(size_t bytes);
// From a handler: the request's Range header, which the library never sees (it would refuse
// by itself a range it does not read, where a server must ignore it); none when it has none.
std::optional<std::string> AskedRange();
// From a handler: the reply's bytes that lie within these are sent from them, not copied (a
// file many clients ask for is held once).
void ShareReplyBytes(std::shared_ptr<const std::string> bytes);

// From a handler: the reply's body bytes written from FilePlaceholder() are sent from the file
// instead, from offset on, read as they go out (a file too large to hold whole).
void SendReplyFromFile(std::shared_ptr<const OpenedFile> file, unsigned long long offset);
// What a content provider writes, up to its size at a time, for the next bytes of that file.
std::string_view FilePlaceholder();

// The HTTP date of a moment ("Tue, 15 Dec 2026 04:16:07 GMT").
std::string HttpDate(std::time_t when);

}  // namespace report_server
