#pragma once
// The WinInet-style HTTP and HTTPS client the server code is written against, over libcurl.
//
// Handles: an internet handle (agent, proxy), a connection handle (host, port; keeps its
// connections alive between requests) and request handles. Every call runs to completion on
// the calling thread: a waiting call polls the transfer every 20 ms and tells the internet
// handle's status callback INTERNET_STATUS_WAITING, where the caller may pump messages or close
// the request. Closing a request or connection handle, from that callback or from another
// thread, ends the running call with ERROR_INTERNET_OPERATION_CANCELLED. A call never returns
// ERROR_IO_PENDING, whatever INTERNET_FLAG_ASYNC says.
//
// Differences a caller must know:
// - Certificates and host names are always verified: the IGNORE_CERT flags and the security
//   flags are kept but never loosen a check. A certificate the user accepted through
//   InternetErrorDlg is trusted for its host and port only, and only that very certificate
//   (its SHA-256 fingerprint); the trust file (InternetSetTrustFile) keeps it for later runs.
// - Bodies pass through as the server sent them (a deflated body stays deflated).
// - One cookie jar serves every internet handle of the process, unless a handle is given a jar
//   of its own (InternetSetCookieJar): then its requests keep their cookies apart.
// - A request lost with a kept-alive connection before any byte of its reply (the server
//   may have closed the connection idle) is sent once more on a fresh connection, whatever its
//   verb: the report server answers a request sent again as it answered it the first time. One
//   lost on a fresh connection is not sent again: the call fails, and HttpRequestSentWhole tells
//   whether the server may have carried it out.
// - A body written with InternetWriteFile goes out when HttpEndRequestA is called.
// Failures answer FALSE (or nullptr) and set the thread's last error (GetLastError).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/types.h"

namespace inet {

using win::BOOL;
using win::DWORD;
using win::HWND;
using DWORD_PTR = uintptr_t;
using INTERNET_PORT = uint16_t;
struct InternetHandleTag;
using HINTERNET = InternetHandleTag*;

// --- InternetOpenA ---
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;  // proxy from the environment
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
constexpr DWORD INTERNET_FLAG_ASYNC = 0x10000000;

// --- InternetConnectA ---
constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// --- request flags ---
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
constexpr DWORD INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP = 0x00008000;
constexpr DWORD INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000;
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
constexpr DWORD INTERNET_FLAG_NO_UI = 0x00000200;

// --- options (InternetSetOptionA / InternetQueryOptionA) ---
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
constexpr DWORD INTERNET_OPTION_DATA_SEND_TIMEOUT = 7;
constexpr DWORD INTERNET_OPTION_DATA_RECEIVE_TIMEOUT = 8;
constexpr DWORD INTERNET_OPTION_USERNAME = 28;
constexpr DWORD INTERNET_OPTION_PASSWORD = 29;
constexpr DWORD INTERNET_OPTION_SECURITY_FLAGS = 31;
constexpr DWORD INTERNET_OPTION_PROXY_USERNAME = 43;
constexpr DWORD INTERNET_OPTION_PROXY_PASSWORD = 44;
// A further timeout the HTTP session sets with the others; taken as a receive timeout.
constexpr DWORD INTERNET_OPTION_TIMEOUT_49 = 49;
constexpr DWORD SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x00000100;

// --- HttpQueryInfoA levels ---
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
constexpr DWORD HTTP_QUERY_RAW_HEADERS = 21;        // NUL-separated lines
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;   // status line and headers, CR LF each
constexpr DWORD HTTP_QUERY_CONTENT_ENCODING = 29;
constexpr DWORD HTTP_QUERY_WWW_AUTHENTICATE = 40;
constexpr DWORD HTTP_QUERY_PROXY_AUTHENTICATE = 41;
constexpr DWORD HTTP_QUERY_CUSTOM = 65535;          // the buffer holds the header name
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

// --- HttpAddRequestHeadersA ---
constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;
constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// --- status codes given to the status callback ---
constexpr DWORD INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
constexpr DWORD INTERNET_STATUS_REQUEST_SENT = 31;
constexpr DWORD INTERNET_STATUS_RESPONSE_RECEIVED = 41;
constexpr DWORD INTERNET_STATUS_HANDLE_CLOSING = 70;
constexpr DWORD INTERNET_STATUS_REQUEST_COMPLETE = 100;
// Given every 20 ms while a call waits for the network.
constexpr DWORD INTERNET_STATUS_WAITING = 0x7001;

// --- InternetErrorDlg ---
constexpr DWORD FLAGS_ERROR_UI_FILTER_FOR_ERRORS = 0x01;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS = 0x02;
constexpr DWORD FLAGS_ERROR_UI_FLAGS_GENERATE_DATA = 0x04;

// --- InternetCombineUrlA ---
constexpr DWORD ICU_NO_ENCODE = 0x20000000;
constexpr DWORD ICU_ENCODE_SPACES_ONLY = 0x04000000;

// --- errors ---
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_INCORRECT_PASSWORD = 12014;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_FORCE_RETRY = 12032;
constexpr DWORD ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_INTERNET_SEC_CERT_ERRORS = 12055;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;

// The status callback: handle, its context, status code, information and its length. For
// INTERNET_STATUS_REQUEST_COMPLETE the information is an INTERNET_ASYNC_RESULT.
using INTERNET_STATUS_CALLBACK = void (*)(HINTERNET handle, DWORD_PTR context, DWORD status,
                                          void* info, DWORD infoLength);
struct INTERNET_ASYNC_RESULT {
  DWORD_PTR dwResult;
  DWORD dwError;
};

struct INTERNET_BUFFERSA {
  DWORD dwStructSize = sizeof(INTERNET_BUFFERSA);
  INTERNET_BUFFERSA* Next = nullptr;
  const char* lpcszHeader = nullptr;
  DWORD dwHeadersLength = 0;
  DWORD dwHeadersTotal = 0;
  void* lpvBuffer = nullptr;
  DWORD dwBufferLength = 0;
  DWORD dwBufferTotal = 0;  // HttpSendRequestExA: the size of the whole body
  DWORD dwOffsetLow = 0;
  DWORD dwOffsetHigh = 0;
};

enum INTERNET_SCHEME { INTERNET_SCHEME_UNKNOWN = -1, INTERNET_SCHEME_HTTP = 3,
                       INTERNET_SCHEME_HTTPS = 4 };

// InternetCrackUrlA: each part is copied into its buffer (length in, length out without the
// NUL); a part whose buffer is missing is skipped.
struct URL_COMPONENTSA {
  DWORD dwStructSize = sizeof(URL_COMPONENTSA);
  char* lpszScheme = nullptr;
  DWORD dwSchemeLength = 0;
  INTERNET_SCHEME nScheme = INTERNET_SCHEME_UNKNOWN;
  char* lpszHostName = nullptr;
  DWORD dwHostNameLength = 0;
  INTERNET_PORT nPort = 0;
  char* lpszUserName = nullptr;
  DWORD dwUserNameLength = 0;
  char* lpszPassword = nullptr;
  DWORD dwPasswordLength = 0;
  char* lpszUrlPath = nullptr;
  DWORD dwUrlPathLength = 0;
  char* lpszExtraInfo = nullptr;  // the query with its "?" (and a fragment with its "#")
  DWORD dwExtraInfoLength = 0;
};

// The calling thread's last error.
DWORD GetLastError();
void SetLastError(DWORD error);

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy,
                        const char* proxyBypass, DWORD flags);
// Installs the callback on the handle and answers the previous one (nullptr when none).
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET handle,
                                                   INTERNET_STATUS_CALLBACK callback);
// Only INTERNET_SERVICE_HTTP; user name and password are optional server credentials.
HINTERNET InternetConnectA(HINTERNET internet, const char* serverName, INTERNET_PORT port,
                           const char* userName, const char* password, DWORD service,
                           DWORD flags, DWORD_PTR context);
// Closes a handle and its children; a call running on it ends cancelled. Answers FALSE
// (ERROR_INVALID_HANDLE) for an unknown or already closed handle.
BOOL InternetCloseHandle(HINTERNET handle);
// Timeouts take a DWORD in ms; user names and passwords a text (length ignored).
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, const void* buffer, DWORD length);
// INTERNET_OPTION_SECURITY_FLAGS and the timeouts as a DWORD.
BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, void* buffer, DWORD* length);

HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* objectName,
                           const char* version, const char* referrer, const char** acceptTypes,
                           DWORD flags, DWORD_PTR context);
// CR LF separated header lines; ADD appends, REPLACE (alone or with ADD) replaces a header of
// the same name (ADD|REPLACE adds it when absent).
BOOL HttpAddRequestHeadersA(HINTERNET request, const char* headers, DWORD length,
                            DWORD modifiers);
// Sends the request (with an optional body) and waits for the reply's status and headers.
// Sending a request again (after 401 or 407) starts it over on the same handle.
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength,
                      const void* optional, DWORD optionalLength);
// Starts a request whose body of buffersIn->dwBufferTotal bytes follows by InternetWriteFile.
BOOL HttpSendRequestExA(HINTERNET request, INTERNET_BUFFERSA* buffersIn,
                        INTERNET_BUFFERSA* buffersOut, DWORD flags, DWORD_PTR context);
BOOL InternetWriteFile(HINTERNET request, const void* buffer, DWORD length, DWORD* written);
// Sends what was written and waits for the reply's status and headers.
BOOL HttpEndRequestA(HINTERNET request, INTERNET_BUFFERSA* buffersOut, DWORD flags,
                     DWORD_PTR context);
// Whether the request's last sending went to the server whole, its head and every byte of its
// body, on any of its attempts (one lost on a kept connection is sent again afresh): a call that
// failed after that may have lost only the reply, and the server may have carried the request
// out. FALSE (ERROR_INTERNET_INCORRECT_HANDLE_STATE) before any sending;
// FALSE with ERROR_SUCCESS when it did not go whole (the connection failed before).
BOOL HttpRequestSentWhole(HINTERNET request);
// Reply status and headers. Too small a buffer: FALSE, ERROR_INSUFFICIENT_BUFFER and *length
// the size needed; a missing header: ERROR_HTTP_HEADER_NOT_FOUND. On success *length is the
// text length (4 for a number).
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length,
                    DWORD* index);
// Up to lpvBuffer/dwBufferLength bytes of the body into the buffer; dwBufferLength 0 at the
// end. A body cut short by the server fails with ERROR_HTTP_INVALID_SERVER_RESPONSE.
BOOL InternetReadFileExA(HINTERNET request, INTERNET_BUFFERSA* buffersOut, DWORD flags,
                         DWORD_PTR context);
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD length, DWORD* read);

BOOL InternetCrackUrlA(const char* url, DWORD urlLength, DWORD flags,
                       URL_COMPONENTSA* components);
// The relative URL against the base (RFC 3986 resolution); ICU_ENCODE_SPACES_ONLY encodes
// blanks as %20, ICU_NO_ENCODE nothing; otherwise blanks and bytes outside ASCII are encoded.
BOOL InternetCombineUrlA(const char* baseUrl, const char* relativeUrl, char* buffer,
                         DWORD* length, DWORD flags);
// A session cookie for the URL's host and path; with a name, data is its value, without one,
// data is "name=value". In the process's jar.
BOOL InternetSetCookieA(const char* url, const char* cookieName, const char* cookieData);
// "name=value; name=value" of the cookies the process's jar would send to the URL.
BOOL InternetGetCookieA(const char* url, const char* cookieName, char* cookieData,
                        DWORD* length);

// A jar of cookies apart from the process's (handles that share one share their cookies).
struct CookieJar;
std::shared_ptr<CookieJar> NewCookieJar();
// The internet handle's requests from now on keep their cookies in the jar (nullptr: the
// process's). FALSE (ERROR_INVALID_HANDLE) for anything but a live internet handle.
BOOL InternetSetCookieJar(HINTERNET internet, std::shared_ptr<CookieJar> jar);
// InternetSetCookieA and InternetGetCookieA on the given jar.
BOOL InternetSetCookieInA(CookieJar& jar, const char* url, const char* cookieName,
                          const char* cookieData);
BOOL InternetGetCookieInA(CookieJar& jar, const char* url, const char* cookieName,
                          char* cookieData, DWORD* length);

// Dialogs for a failed request. ERROR_INTERNET_INVALID_CA: shows the server's certificate and
// asks (win::Ask, kind "InternetErrorDlg.Certificate"; default: refuse), showing its SHA-256
// fingerprint, and saying that the certificate changed when another one was trusted for the
// host and port before; accepted, the certificate is trusted for the request's host and port
// in its place (written to the trust file) and ERROR_SUCCESS is answered.
// With FLAGS_ERROR_UI_FILTER_FOR_ERRORS and a 401 or 407 reply (or for
// ERROR_INTERNET_INCORRECT_PASSWORD): asks for credentials (kind "InternetErrorDlg.Login";
// the answer text is the user name, a line feed and the password); given, they are set on
// the request and ERROR_INTERNET_FORCE_RETRY is answered. Refused: ERROR_CANCELLED.
DWORD InternetErrorDlg(HWND owner, HINTERNET request, DWORD error, DWORD flags, void** data);
// The extended error of the thread's last failed call (the network library's own text).
BOOL InternetGetLastResponseInfoA(DWORD* error, char* buffer, DWORD* length);

// The message of an error code in the system's language (GBK), as the system library gives
// them; empty for unknown codes. What the network library said is InternetGetLastResponseInfoA.
const char* InternetErrorMessage(DWORD error);

// Forgets every certificate the user accepted in this process (tests and a change of user);
// the trust file is read again at the next use.
void InternetForgetAcceptedCertificates();
// Where the trusted certificates are kept between runs (a system path): one line per host and
// port, "host:port fingerprint". Read at the first use, rewritten whole (beside, synced, renamed
// over) when the user trusts a certificate. Without one they are kept for the process only.
void InternetSetTrustFile(const std::string& fileName);

}  // namespace inet
