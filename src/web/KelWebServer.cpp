/*
 * Serves the control page with libmicrohttpd, one thread per connection, over HTTP or TLS. A
 * connection passes OnAccept's per-source admission. OnRequest collects a body up to its
 * endpoint's bound and hands the request to Dispatch, which checks method, origin and session
 * cookie and routes to static files, log-in, writes, group actions or the event stream; Queue
 * sends each answer with the same protective headers. Start also runs Forward on its own thread,
 * which applies the program's packets to the view, batches the events for all pages, and regularly
 * keeps sessions, follows the users file and emits counted lines. Writes and group actions take
 * writesMutex_ shared, so RefuseWrites can shut them out while the program stops.
 */
#include "web/KelWebServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "model/LuventoDataPoint.h"
#include "platform/Utf8.h"
#include "suite/KelStationUserDb.h"
#include "suite/SuiteIds.h"
#include "web/KelWebPage.h"

namespace {

using nlohmann::json;

// A request body larger than its endpoint's bound is refused before it is kept: a log-in
// is a name and a password; a write about sixty bytes a data point ("All off" for a few
// hundred lights); anything else carries nothing.
constexpr std::size_t kMaxLoginBody = 4 * 1024;
// Group edits share this bound (see BodyLimit).
constexpr std::size_t kMaxWriteBody = 64 * 1024;
// Applies to GET and to every POST not listed in BodyLimit; a GET with a larger body is refused as
// well.
constexpr std::size_t kMaxOtherBody = 1024;
// A count bound beside the byte bound: a request within 64 KiB but with more entries gets 413 in
// Write.
constexpr std::size_t kMaxWritesPerRequest = 1024;
// Longer than any name a person types.
constexpr std::size_t kMaxUserNameBytes = 64;
// Sixty-four more connections than pages may listen, so a full set of event streams does not take
// every connection.
constexpr unsigned kConnectionLimit = CKelWebClients::kMaxClients + 64;
// Passed as the library's connection time-out; a stream's heartbeat keeps it from being reached.
constexpr unsigned kIdleSeconds = 60;
// How often the users file is looked at: a change reaches the sessions within a second.
constexpr std::chrono::milliseconds kUsersCheckEvery{250};
// How often the sessions' file follows their use (an idle time that slid); a crash loses
// at most this much of it, never a log-in.
constexpr std::chrono::seconds kKeepSessionsUseEvery{60};
// TLS 1.2 and 1.3 only, and only key exchanges with forward secrecy and AEAD ciphers: a
// recorded session stays sealed even if the key file is stolen later.
constexpr const char* kTlsPriorities =
    "SECURE128:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA:+DHE-RSA:"
    "-CIPHER-ALL:+AES-256-GCM:+AES-128-GCM:+CHACHA20-POLY1305:-MAC-ALL:+AEAD:%SERVER_PRECEDENCE";

// Returns the whole file or sets problem. For a secret, any permission for others, read or write,
// refuses it; this is checked from the stat mode before the file is opened.
std::optional<std::string> ReadFile(const std::string& path, bool secret, std::string& problem) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "\"" + path + "\" is missing or not a regular file";
    return std::nullopt;
  }
  if (secret && (st.st_mode & (S_IROTH | S_IWOTH)) != 0) {
    problem = "the key file \"" + path + "\" must not be readable by everyone (e.g. mode 0600 or 0640)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (!in || !(text << in.rdbuf())) {
    problem = "\"" + path + "\" cannot be read";
    return std::nullopt;
  }
  return text.str();
}

// Only POSTs to log-in, write and group edit get a larger bound; a POST to /api/group, a single
// command, stays at 1 KiB.
std::size_t BodyLimit(const std::string& method, const std::string& path) {
  if (method != "POST") return kMaxOtherBody;
  if (path == "/api/login") return kMaxLoginBody;
  if (path == "/api/write") return kMaxWriteBody;
  if (path == "/api/groups/edit") return kMaxWriteBody;
  return kMaxOtherBody;
}

// The text stays "?" for a null address or a family other than IPv4 and IPv6.
std::string AddressText(const sockaddr* a) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (!a) return text;
  if (a->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  } else if (a->sa_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
    // On a dual-stack socket an IPv4 client arrives mapped: it is named (and counted) as itself.
    if (IN6_IS_ADDR_V4MAPPED(&v6))
      inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
    else
      inet_ntop(AF_INET6, &v6, text, sizeof text);
  }
  return text;
}

std::string ClientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return AddressText(info ? info->client_addr : nullptr);
}

// A missing header gives an empty string, which callers treat as absent.
std::string Header(MHD_Connection* connection, const char* name) {
  const char* v = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return v ? v : "";
}

// As the value appears in a message line: text quoted, whole numbers without a fraction.
std::string ValueText(const json& value) {
  // 50.0 becomes "50" and 50.5 stays "50.5" through dump; the 1e15 bound keeps the cast within
  // long long.
  if (value.is_string()) return "\"" + Utf8QuotedLine(value.get<std::string>()) + "\"";
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  }
  return value.dump();
}

}  // namespace

// One request as it comes in: method, path and the body collected so far.
struct CKelWebRequest {
  std::string method;
  std::string path;
  std::string body;
  std::size_t limit = 0;  // the most body this endpoint takes
  bool answered = false;  // refused before its body: what still comes is not kept
};

// Built by the handlers and sent by Queue; its own headers are added after the fixed ones.
struct CKelWebAnswer {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

namespace {

// Text that is not valid UTF-8 is replaced, not thrown on.
CKelWebAnswer JsonAnswer(int status, const json& body) {
  return {status, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

CKelWebAnswer Refusal(int status, const std::string& why) { return JsonAnswer(status, {{"error", why}}); }

// "127.0.0.1:8080", "localhost:8080", "[::1]:8080": a Host header that names this machine.
bool IsLoopbackHost(const std::string& host) {
  // A bracketed IPv6 host keeps everything through ']'; any other host loses what follows its last
  // ':'. A host without ':' stays whole, because substr(0, npos) takes everything. Any 127.x.x.x
  // address counts.
  const std::string name =
      host.rfind('[', 0) == 0 ? host.substr(0, host.find(']') + 1) : host.substr(0, host.rfind(':'));
  in_addr v4{};
  return name == "localhost" || name == "[::1]" ||
         (inet_pton(AF_INET, name.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127);
}

}  // namespace

// Static functions the library calls with the server as self; they reach the server's private
// members.
struct CKelWebCallbacks {
  static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                              const char*, const char* uploadData, std::size_t* uploadDataSize, void** context) {
    auto* server = static_cast<CKelWebServer*>(self);
    // On the library's thread: an exception ends the connection, never the program.
    try {
      // The first call for a request brings only headers, with *context still null. It creates the
      // request state that OnCompleted deletes, and answers at once if Content-Length cannot be
      // parsed or exceeds the endpoint's bound.
      if (!*context) {
        server->connections_.HeadersDone(connection);
        auto* request = new CKelWebRequest;
        *context = request;
        request->method = method ? method : "";
        request->path = url ? url : "";
        request->limit = BodyLimit(request->method, request->path);
        // A body announced too large is answered before a byte of it is read.
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (length) {
          errno = 0;
          char* end = nullptr;
          // "Content-Length: 70000" to /api/write, bound 65536, is answered 413 and logged as
          // "70000 bytes"; "abc" is logged as "a size".
          const unsigned long long announced = std::strtoull(length, &end, 10);
          if (errno != 0 || end == length || announced > request->limit) {
            const std::string size = errno == 0 && end != length ? std::to_string(announced) + " bytes" : "a size";
            request->answered = true;
            return server->Oversize(connection, *request, size, true) ? MHD_YES : MHD_NO;
          }
        }
        return MHD_YES;
      }
      auto* request = static_cast<CKelWebRequest*>(*context);
      // After an early refusal, the rest of the upload is marked consumed and dropped, so the
      // library can finish the connection.
      if (request->answered) {
        *uploadDataSize = 0;
        return MHD_YES;
      }
      // A call with upload data brings a piece of the body; setting the size to 0 tells the
      // library the piece was taken.
      if (*uploadDataSize != 0) {
        // A body without a length that grows past the bound: the connection is closed, as
        // the library takes no answer in the middle of a body.
        if (request->body.size() + *uploadDataSize > request->limit) {
          server->Oversize(connection, *request, "more than " + std::to_string(request->limit) + " bytes", false);
          return MHD_NO;
        }
        request->body.append(uploadData, *uploadDataSize);
        *uploadDataSize = 0;
        return MHD_YES;
      }
      // A call with no upload data after the headers marks the body as complete.
      return server->Dispatch(connection, *request) ? MHD_YES : MHD_NO;
    } catch (const std::exception& e) {
      if (server->report_) server->report_(std::string("Web: a request failed: ") + e.what(), true);
      return MHD_NO;
    }
  }

  // Runs once per request, however it ended, so the request state is freed and the connection's
  // answer is counted here.
  static void OnCompleted(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
    delete static_cast<CKelWebRequest*>(*context);
    *context = nullptr;
    static_cast<CKelWebServer*>(self)->connections_.AnswerDone(connection);
  }

  // Admission goes by the address text, so an IPv4 client on a dual-stack socket shares its count
  // with its plain IPv4 connections; refusals are counted through ReportOutside.
  static MHD_Result OnAccept(void* self, const sockaddr* address, socklen_t) {
    auto* server = static_cast<CKelWebServer*>(self);
    const std::string text = AddressText(address);
    switch (server->connections_.Admit(text)) {
      case CKelWebConnections::Admission::Taken:
        return MHD_YES;
      case CKelWebConnections::Admission::SourceFull:
        server->ReportOutside(text, "connections refused",
                              "Web: a connection from " + text + " was refused: it holds " +
                                  std::to_string(CKelWebConnections::kPerSource) + " already");
        return MHD_NO;
      case CKelWebConnections::Admission::WaitingFull:
        server->ReportOutside(
            text, "connections refused",
            "Web: a connection from " + text + " was refused: too many connections are still to say what they want");
        return MHD_NO;
    }
    return MHD_NO;
  }

  // The connection is tracked with its socket, or -1 if the library gives none, from start until
  // CLOSED.
  static void OnConnection(void* self, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<CKelWebServer*>(self);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      server->connections_.Closed(connection);
      return;
    }
    const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    server->connections_.Started(connection, fd ? fd->connect_fd : -1, ClientAddress(connection));
  }

  // The message is cut to 511 bytes and its trailing line ends are removed. libraryLines_ decides:
  // no value means the line is suppressed, 0 means it is written as it is, and n above 0 means n
  // lines were suppressed since the last one.
  static void OnLog(void* self, const char* format, va_list args) {
    auto* server = static_cast<CKelWebServer*>(self);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // The library's own complaints (a client's broken TLS handshake, a refused
    // connection) are the network's weather, not the program's failures.
    if (!server->report_) return;
    if (auto said = server->libraryLines_.Note("library"); said && *said > 0)
      server->report_(
          "Web: " + std::to_string(*said) +
              " complaints of the HTTP library since the last such line; the latest: " + Utf8QuotedLine(line),
          false);
    else if (said)
      server->report_("Web: " + Utf8QuotedLine(line), false);
  }

  // Owned by the library's response and freed in OnStreamEnd.
  struct Stream {
    CKelWebServer* server;
    std::shared_ptr<CKelWebClient> client;
    std::string pending;
    std::size_t sent = 0;  // of pending
  };

  // Once pending is fully sent, the client is asked for its next text. The client waits up to the
  // heartbeat and may ask for the full snapshot through the lambda. An empty text ends the stream.
  static ssize_t OnStreamRead(void* cls, std::uint64_t, char* buffer, std::size_t max) {
    auto* stream = static_cast<Stream*>(cls);
    if (stream->sent == stream->pending.size()) {
      stream->sent = 0;
      // Longer than the heartbeat a live stream never stays silent, so that the page, proxies
      // and the connection time-out above know it is alive.
      stream->pending = stream->client->Next(std::chrono::seconds(stream->server->settings_.heartbeatSeconds),
                                             [stream] { return *stream->server->view_.Snapshot(); });
      if (stream->pending.empty()) return MHD_CONTENT_READER_END_OF_STREAM;
    }
    // A snapshot of a large project goes out in many pieces: none moves what is left.
    const std::size_t n = std::min(max, stream->pending.size() - stream->sent);
    std::copy_n(stream->pending.data() + stream->sent, n, buffer);
    stream->sent += n;
    return static_cast<ssize_t>(n);
  }

  // The client is removed from the broadcast list before its state is freed.
  static void OnStreamEnd(void* cls) {
    auto* stream = static_cast<Stream*>(cls);
    stream->server->clients_.Remove(stream->client);
    delete stream;
  }
};

// sessions_ is built from usersFile_, which holds its value here only if usersFile_ is declared
// before sessions_.
CKelWebServer::CKelWebServer(const GUID& project, CKelWebSettings settings, std::filesystem::path usersFile,
                             std::vector<CKelWebInstallation> installations, Report report, const IClock& clock)
    : settings_(std::move(settings)),
      usersFile_(std::move(usersFile)),
      report_(std::move(report)),
      view_(project, std::move(installations)),
      sessions_(clock, SessionsFile(usersFile_, project)),
      outside_(clock),
      libraryLines_(clock),
      connections_(clock, kConnectionLimit),
      throttle_(clock),
      visualisation_(project, clock) {}

// Stop tolerates a server that never started; it also joins the forwarder and keeps the sessions
// only if there was something to stop.
CKelWebServer::~CKelWebServer() { Stop(); }

// A second Start while serving gives E_UNEXPECTED. The forwarder thread starts before the daemon,
// so events and session upkeep run before the first request, and it is joined again if the daemon
// fails.
HRESULT CKelWebServer::Start() {
  if (daemon_) return E_UNEXPECTED;
  auto fail = [this](const std::string& why) {
    if (report_) report_("Web: the control page is not served: " + why, true);
    return E_FAIL;
  };
  if (auto refusal = settings_.Refusal()) return fail(*refusal);

  sockaddr_storage address{};
  unsigned int flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
  // The bind address is tried as IPv4 first; any other text is parsed as IPv6.
  if (auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      inet_pton(AF_INET, settings_.bindAddress.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(settings_.port));
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    inet_pton(AF_INET6, settings_.bindAddress.c_str(), &v6->sin6_addr);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(settings_.port));
    // "::" means every address, the IPv4 ones too (phones on an IPv4-only network).
    flags |= IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr) ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
  }
  // The certificate and key are kept in members, so the pointers passed to the library below stay
  // valid after Start returns.
  if (settings_.UsesTls()) {
    std::string problem;
    auto certificate = ReadFile(settings_.certFile, false, problem);
    if (!certificate) return fail("the certificate " + problem);
    auto key = ReadFile(settings_.keyFile, true, problem);
    if (!key) return fail(problem);
    certificate_ = std::move(*certificate);
    key_ = std::move(*key);
    flags |= MHD_USE_TLS;
  }
  if (CKelStationUserDb(usersFile_).Load().empty() && report_)
    report_("Web: the station has no users yet: nobody can log in to the control page until one is added "
            "(kelluvento users add NAME --right " + suite::RIGHT_Edit.ToString36() + ")",
            true);

  // A sessions file that cannot be loaded is reported, but the page is still served.
  if (std::string problem = sessions_.Load(); !problem.empty() && report_) report_("Web: " + problem, true);
  FollowUsers();  // a user removed while the service was down is logged out before any request

  // Cleared before the thread starts, so a Stop that ran earlier does not end the new Forward loop
  // at once.
  stopping_ = false;
  forwarder_ = std::thread([this] { Forward(); });
  const MHD_OptionItem tls[] = {
      {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(certificate_.c_str())},
      {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(key_.c_str())},
      {MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)},
      {MHD_OPTION_END, 0, nullptr},
  };
  const MHD_OptionItem none[] = {{MHD_OPTION_END, 0, nullptr}};
  daemon_ = MHD_start_daemon(
      flags, static_cast<std::uint16_t>(settings_.port), &CKelWebCallbacks::OnAccept, this,
      &CKelWebCallbacks::OnRequest, this, MHD_OPTION_NOTIFY_CONNECTION, &CKelWebCallbacks::OnConnection, this,
      MHD_OPTION_EXTERNAL_LOGGER, &CKelWebCallbacks::OnLog, this, MHD_OPTION_SOCK_ADDR,
      reinterpret_cast<sockaddr*>(&address), MHD_OPTION_NOTIFY_COMPLETED, &CKelWebCallbacks::OnCompleted, this,
      MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
      MHD_OPTION_THREAD_STACK_SIZE, static_cast<std::size_t>(512 * 1024), MHD_OPTION_ARRAY,
      settings_.UsesTls() ? tls : none, MHD_OPTION_END);
  if (!daemon_) {
    stopping_ = true;
    forwarder_.join();
    return fail("cannot listen on " + settings_.bindAddress + " port " + std::to_string(settings_.port) +
                (settings_.UsesTls() ? " with the given certificate and key" : ""));
  }
  // The library's answer gives the port actually bound, which differs from the setting when that
  // was 0.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  listeningPort_ = info ? info->port : settings_.port;
  if (report_) report_("Web: the control page is served at " + Origin() + "/" + Reach(), false);
  return S_OK;
}

// Order matters: the clients are closed so every stream reads its end, then the daemon stops, then
// the forwarder is joined, and only then are sessions kept in full. The last keep runs only if a
// daemon was serving.
void CKelWebServer::Stop() {
  stopping_ = true;
  clients_.CloseAll();
  if (daemon_) MHD_stop_daemon(daemon_);
  const bool served = daemon_ != nullptr;
  daemon_ = nullptr;
  if (forwarder_.joinable()) forwarder_.join();
  if (served) KeepSessions(true);
}

std::string CKelWebServer::Origin() const {
  const bool v6 = settings_.bindAddress.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + settings_.bindAddress + "]" : settings_.bindAddress;
  return (settings_.UsesTls() ? "https://" : "http://") + host + ":" + std::to_string(listeningPort_);
}

std::string CKelWebServer::Reach() const {
  if (settings_.bindAddress == "0.0.0.0") return " (every IPv4 address of this machine)";
  in6_addr v6{};
  if (inet_pton(AF_INET6, settings_.bindAddress.c_str(), &v6) == 1 && IN6_IS_ADDR_UNSPECIFIED(&v6))
    return " (every IPv4 and IPv6 address of this machine)";
  return "";
}

// Before Start, the view is replaced at once. While serving, the replacement is queued through
// visualisation_ so it is applied in order with the packets, and then each page is sent the whole
// project again.
void CKelWebServer::SetInstallations(std::vector<CKelWebInstallation> installations) {
  if (!daemon_) {
    view_.Replace(std::move(installations));
    return;
  }
  visualisation_.DeliverInOrder([this, installations = std::move(installations)]() mutable {
    view_.Replace(std::move(installations));
    clients_.ResendAll();
  });
}

// The file sits beside the users file, one per project, named by the project GUID.
std::filesystem::path CKelWebServer::SessionsFile(const std::filesystem::path& usersFile, const GUID& project) {
  return usersFile.parent_path() / ("WebSessions-" + project.ToString36() + ".json");
}

// A failed keep is reported at most as often as libraryLines_ allows under its own key.
void CKelWebServer::KeepSessions(bool used) {
  if (std::string problem = sessions_.Keep(used); !problem.empty() && report_)
    if (libraryLines_.Note("sessions not kept")) report_("Web: " + problem, true);
}

void CKelWebServer::SetAvailability(const GUID& installation, KelWebAvailability availability,
                                    const std::string& lastRedLine) {
  // An event goes out only when the view reports a real change.
  if (auto event = view_.SetAvailability(installation, availability, lastRedLine)) Publish(*event);
}

void CKelWebServer::SetSequences(std::vector<std::string> names) {
  if (auto event = view_.SetSequences(std::move(names))) Publish(*event);
}

void CKelWebServer::Publish(const CKelWebEvent& event) { clients_.Broadcast(event); }

// A new group list is always published whole, unlike a group's state, which only on a change.
void CKelWebServer::SetGroups(std::vector<CKelWebGroup> groups) {
  groups_.Replace(std::move(groups));
  Publish({"groups", groups_.Snapshot()});
}

void CKelWebServer::SetGroupState(const GUID& group, const CKelWebGroupState& state) {
  if (auto event = groups_.SetState(group, state)) Publish(*event);
}

// A change of the groups needs the edit right; the program says whether it took it (a
// cycle, a name in use, a group another holds are refused with the reason).
CKelWebAnswer CKelWebServer::GroupEdit(const CKelWebSession& session, const CKelWebRequest& request) {
  if (!session.mayEdit) {
    if (report_)
      report_("Web: \"" + Utf8QuotedLine(session.user) + "\" may not edit; the change of the groups was refused", true);
    return Refusal(403, "you may not change the groups");
  }
  std::string problem;
  // A body that does not parse into an edit is refused with the parser's reason before any lock is
  // taken.
  const std::optional<CKelWebGroupEdit> edit = CKelWebGroupsView::Edit(request.body, problem);
  if (!edit) return Refusal(400, problem);
  std::future<std::string> answer;
  {
    // Handed over under the lock, not held while the program answers: the stop takes it
    // alone and then carries out what was handed over.
    std::shared_lock taking(writesMutex_);
    if (refusingWrites_ || !groupEdit_) {
      CKelWebAnswer busy = Refusal(503, "the program does not take changes now; try again shortly");
      busy.headers.push_back({MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(kRetryAfterStopSeconds)});
      return busy;
    }
    // Called under the lock; the answer is waited for after the lock is released.
    answer = groupEdit_(*edit);
  }
  try {
    // A time-out gives 503 although the program may still make the change; a broken promise raises
    // future_error from get.
    if (answer.wait_for(kGroupEditWait) != std::future_status::ready)
      return Refusal(503, "the program did not answer in time; the change may still be made");
    problem = answer.get();
  } catch (const std::future_error&) {
    return Refusal(503, "the program stopped before it took the change");
  }
  if (report_)
    report_("Web: \"" + Utf8QuotedLine(session.user) + "\" changes the groups (" + edit->action + ")" +
                (problem.empty() ? "" : ": refused, " + Utf8QuotedLine(problem)),
            !problem.empty());
  // An empty problem means the program took the change; otherwise its reason comes back with 409.
  return problem.empty() ? JsonAnswer(200, {{"done", true}}) : Refusal(409, problem);
}

// A group's command takes the road of a write: the edit right, the refusal while the
// program stops, a line saying who asked for what.
CKelWebAnswer CKelWebServer::GroupCommand(const CKelWebSession& session, const CKelWebRequest& request) {
  if (!session.mayEdit) {
    if (report_)
      report_("Web: \"" + Utf8QuotedLine(session.user) + "\" may not edit; the group command was refused", true);
    return Refusal(403, "you may not change values");
  }
  std::string problem;
  std::string name;
  const std::optional<CKelWebGroupCommand> command = groups_.Command(request.body, problem, name);
  // The 404 depends on the exact text the group parser gives for an unknown group; every other
  // problem is 400.
  if (!command) return Refusal(problem == "no such group in this project" ? 404 : 400, problem);
  // The lock is held until return, so RefuseWrites cannot finish while a command is being handed
  // over.
  std::shared_lock taking(writesMutex_);
  if (refusingWrites_ || !groupCommand_) {
    CKelWebAnswer busy = Refusal(503, "the program does not take writes now; try again shortly");
    busy.headers.push_back({MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(kRetryAfterStopSeconds)});
    return busy;
  }
  groupCommand_(*command);
  if (report_)
    report_("Web: \"" + Utf8QuotedLine(session.user) + "\" asks the group " + Utf8QuotedLine(name) + " for " +
                (command->scene.empty() ? "lightness " + std::to_string(std::lround(*command->lightness))
                                        : "the scene " + Utf8QuotedLine(command->scene)),
            false);
  // 202: handed to the program, not yet carried out.
  return JsonAnswer(202, {{"accepted", 1}});
}

// What the program reports within a window from the first event goes to the pages as one
// batch: one write and one wake-up per page, however many lights changed.
void CKelWebServer::Forward() {
  using Clock = std::chrono::steady_clock;
  std::vector<CKelWebEvent> batch;
  Clock::time_point windowEnd;
  Clock::time_point usersCheck = Clock::now();
  std::uint64_t lateSinceLine = 0;  // connections cut since the last line said so
  Clock::time_point keepUse = Clock::now() + kKeepSessionsUseEvery;
  while (!stopping_.load()) {
    // Log-ins and log-outs are kept at once, the sliding of idle times now and then.
    const bool keepUsed = Clock::now() >= keepUse;
    if (keepUsed) keepUse = Clock::now() + kKeepSessionsUseEvery;
    KeepSessions(keepUsed);
    // Cut connections are summed into lateSinceLine until libraryLines_ allows a line, which then
    // states the total and resets it.
    if (std::size_t cut = connections_.CutLate(); cut > 0) {
      lateSinceLine += cut;
      if (libraryLines_.Note("late headers") && report_) {
        report_("Web: " + std::to_string(lateSinceLine) + " connections were cut: their requests were not complete " +
                    std::to_string(CKelWebConnections::kHeaderDeadlineMs / 1000) + " s after they began",
                true);
        lateSinceLine = 0;
      }
    }
    if (report_)
      for (const auto& [what, count] : outside_.Due())
        report_("Web: " + std::to_string(count) + " " + what + " since the last such line", true);
    if (Clock::now() >= usersCheck) {
      FollowUsers();
      usersCheck = Clock::now() + kUsersCheckEvery;
    }
    // Idle, the loop waits 100 ms; with a batch pending, until its window ends, rounded up: 37.2
    // ms left waits 38 ms, and a window already over waits 0.
    const auto wait = batch.empty() ? std::chrono::milliseconds(100)
                                    : std::max(std::chrono::milliseconds(0),
                                               std::chrono::ceil<std::chrono::milliseconds>(windowEnd - Clock::now()));
    // The first wait may block; after a packet, the rest of the queue is drained without waiting.
    for (ComPtr<IKelAPacket> p = visualisation_.WaitForPacket(wait); p;
         p = visualisation_.WaitForPacket(std::chrono::milliseconds(0))) {
      for (CKelWebEvent& event : view_.Apply(p.Get())) {
        // The window opens with the first event of a batch and is not extended by later ones.
        if (batch.empty()) windowEnd = Clock::now() + CKelWebClients::kBatchWindow;
        batch.push_back(std::move(event));
      }
      // A full batch stops draining, so it goes out at once instead of waiting for the window.
      if (batch.size() >= CKelWebClients::kBatchEvents) break;
    }
    if (!batch.empty() && (Clock::now() >= windowEnd || batch.size() >= CKelWebClients::kBatchEvents)) {
      clients_.BroadcastBatch(batch);
      batch.clear();
    }
    // When packets were dropped, the count is reported; the line says the pages are then sent the
    // whole project again.
    if (std::uint64_t lost = visualisation_.TakeDroppedCount(); lost && report_)
      report_("Web: " + std::to_string(lost) + " packets of the editor were given up: more than " +
                  std::to_string(CKelLuventoProjectChannel::kMaxInbox) +
                  " waited for the control page; the pages get the whole project again",
              true);
  }
}

// A user removed, given a new password or losing the edit right is so on the page at
// once: the sessions follow the file, and the streams of those ended end with them.
void CKelWebServer::FollowUsers() {
  // The stamp is made of inode, modification time in nanoseconds and size, so a file replaced by
  // rename is noticed too; a missing file gives an empty stamp.
  struct stat st {};
  const bool exists = ::stat(usersFile_.c_str(), &st) == 0;
  const std::string stamp = exists ? std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                                         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size)
                                   : "";
  // An unchanged stamp skips loading the users file, which this method does every 250 ms.
  if (stamp == usersStamp_) return;
  usersStamp_ = stamp;
  std::map<std::string, CKelWebUserNow> users;
  // Users are keyed by name; a name listed twice keeps the last entry.
  for (const KelStationUser& u : CKelStationUserDb(usersFile_).Load())
    users[u.name] = {u.hash, std::find(u.rights.begin(), u.rights.end(), suite::RIGHT_Edit) != u.rights.end()};
  const CKelWebSessions::Revision revision = sessions_.Revise(users);
  // The streams of the ended sessions are closed, so their pages stop at once.
  for (const std::string& id : revision.ended) clients_.CloseSession(id);
  if ((!revision.ended.empty() || !revision.downgraded.empty()) && report_)
    report_("Web: the station's users changed: " + std::to_string(revision.ended.size()) + " sessions ended, " +
                std::to_string(revision.downgraded.size()) + " may no longer edit",
            false);
}

bool CKelWebServer::FromOwnOrigin(MHD_Connection* connection) const {
  // A browser names the page a request comes from; a page of another site (or a
  // request without an origin) must not change anything here.
  const std::string origin = Header(connection, MHD_HTTP_HEADER_ORIGIN);
  const std::string host = Header(connection, MHD_HTTP_HEADER_HOST);
  if (origin.empty() || host.empty()) return false;
  // Without TLS the page is on loopback only: a foreign name that merely resolves there
  // (DNS rebinding) names itself in both headers, so the host must be a loopback name.
  if (!settings_.UsesTls() && !IsLoopbackHost(host)) return false;
  return origin == (settings_.UsesTls() ? "https://" : "http://") + host;
}

// The order of checks matters. The origin check comes before log-in, so a log-in also needs this
// page as its origin. Static files and log-in need no session. Any other /api/ path needs one.
int CKelWebServer::Dispatch(MHD_Connection* connection, CKelWebRequest& request) {
  const std::string& path = request.path;
  const bool isGet = request.method == "GET" || request.method == "HEAD";
  const bool isPost = request.method == "POST";
  const char* cookie = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, kCookieName);
  const std::string token = cookie ? cookie : "";
  // An empty cookie is not looked up.
  std::optional<CKelWebSession> session = token.empty() ? std::nullopt : sessions_.Find(token);
  // Marks the connection as belonging to a logged-in user for the connection tracking.
  if (session) connections_.LoggedIn(connection);

  CKelWebAnswer answer;
  if (!isGet && !isPost) {
    answer = Refusal(405, "only GET and POST");
  } else if (isPost && !FromOwnOrigin(connection)) {
    const std::string address = ClientAddress(connection);
    ReportOutside(address, "changes from another origin",
                  "Web: a change from another origin (\"" + Utf8QuotedLine(Header(connection, MHD_HTTP_HEADER_ORIGIN)) +
                      "\", " + address + ") was refused");
    answer = Refusal(403, "the request does not come from this page");
  } else if (const CKelWebFile* file = isGet ? KelWebFile(path) : nullptr) {
    answer = {200, file->contentType, std::string(file->data, file->size), {}};
  } else if (isPost && path == "/api/login") {
    answer = Login(connection, request);
  } else if (!path.starts_with("/api/")) {
    answer = Refusal(404, "not found");
  } else if (!session) {
    answer = Refusal(401, "not logged in");
  } else if (isPost && path == "/api/logout") {
    sessions_.Close(token);
    // Closing the session also ends its open streams.
    clients_.CloseSession(CKelWebSessions::SessionId(token));
    if (report_) report_("Web: \"" + Utf8QuotedLine(session->user) + "\" logged out", false);
    answer = JsonAnswer(200, json::object());
    // An empty value with Max-Age=0 makes the browser delete the cookie.
    answer.headers.push_back({MHD_HTTP_HEADER_SET_COOKIE, std::string(kCookieName) + "=; Path=/; Max-Age=0"});
  } else if (isGet && path == "/api/session") {
    answer = JsonAnswer(200, {{"user", session->user}, {"mayEdit", session->mayEdit}});
  } else if (isGet && path == "/api/project") {
    answer = {200, "application/json", *view_.Snapshot(), {}};
  } else if (isGet && path == "/api/events") {
    // Returns at once because StartStream queues its own streaming response.
    return StartStream(connection, token, session->user);
  } else if (isPost && path == "/api/write") {
    answer = Write(*session, request);
  } else if (isGet && path == "/api/groups") {
    answer = {200, "application/json", groups_.Snapshot(), {}};
  } else if (isPost && path == "/api/group") {
    answer = GroupCommand(*session, request);
  } else if (isPost && path == "/api/groups/edit") {
    answer = GroupEdit(*session, request);
  } else {
    answer = Refusal(404, "not found");
  }
  return Queue(connection, answer);
}

// Lines caused from outside: per source and kind the first in full, then a count a minute,
// so that a flood neither fills the journal nor pushes the program's lines out of the trace.
void CKelWebServer::ReportOutside(const std::string& address, const std::string& kind, const std::string& line) {
  if (!report_) return;
  const std::string source = CKelWebLoginThrottle::Source(address);
  // No value means the line is suppressed; 0 means the first line is written in full; n above 0 is
  // the number of lines held back.
  const std::optional<std::uint64_t> said = outside_.Note(kind + " from " + source);
  if (!said) return;
  if (*said == 0)
    ReportFromOutside(line);
  else
    ReportFromOutside("Web: " + std::to_string(*said) + " " + kind + " from " + source +
                      " since the last such line; the latest: " + line.substr(std::string_view("Web: ").size()));
}

// With answer false the refusal is only reported: in the middle of a body the caller closes the
// connection instead.
bool CKelWebServer::Oversize(MHD_Connection* connection, const CKelWebRequest& request, const std::string& size,
                             bool answer) {
  const std::string address = ClientAddress(connection);
  ReportOutside(address, "requests too large",
                "Web: a request to \"" + Utf8QuotedLine(request.path) + "\" from " + address + " was refused: " + size +
                    ", at most " + std::to_string(request.limit) + " bytes");
  if (!answer) return false;
  CKelWebAnswer refusal = Refusal(413, "the request is too large");
  return Queue(connection, refusal) != 0;
}

// The body is copied into the response, so the answer may go out of scope; destroying the response
// after queueing drops only this reference to it. Returns 1 if queued, else 0.
int CKelWebServer::Queue(MHD_Connection* connection, CKelWebAnswer& answer) {
  MHD_Response* response =
      MHD_create_response_from_buffer(answer.body.size(), answer.body.data(), MHD_RESPMEM_MUST_COPY);
  if (!response) return 0;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  // Nothing from elsewhere: no script, style, font or frame, and no framing of the page.
  MHD_add_response_header(response, "Content-Security-Policy",
                          "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; "
                          "frame-ancestors 'none'; form-action 'self'");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  if (settings_.UsesTls()) MHD_add_response_header(response, "Strict-Transport-Security", "max-age=31536000");
  for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued == MHD_YES;
}

CKelWebAnswer CKelWebServer::Login(MHD_Connection* connection, const CKelWebRequest& request) {
  // Parsing without exceptions: bad JSON gives a discarded value, which fails is_object.
  json body = json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("user") || !body["user"].is_string() || !body.contains("password") ||
      !body["password"].is_string())
    return Refusal(400, "user and password expected");
  const std::string user = body["user"].get<std::string>();
  const std::string password = body["password"].get<std::string>();
  const std::string address = ClientAddress(connection);
  if (user.size() > kMaxUserNameBytes) {
    ReportOutside(address, "requests too large",
                  "Web: a log-in from " + address + " was refused: a user name of " + std::to_string(user.size()) +
                      " bytes, at most " + std::to_string(kMaxUserNameBytes));
    return Refusal(400, "the user name is too long");
  }

  // Counted before the password is checked: many attempts at once are no faster than one
  // after another.
  const CKelWebLoginThrottle::Attempt attempt = throttle_.Begin(user, address);
  if (attempt.waitMs > 0) {
    CKelWebAnswer answer = Refusal(429, "too many failed log-ins; try again later");
    // The header counts whole seconds, rounded up: 1500 ms gives "2".
    answer.headers.push_back({MHD_HTTP_HEADER_RETRY_AFTER, std::to_string((attempt.waitMs + 999) / 1000)});
    return answer;
  }
  if (attempt.forgot && report_)
    report_("Web: more than " + std::to_string(CKelWebLoginThrottle::kMaxTracked) +
                " names and addresses failed to log in; the oldest are forgotten",
            true);
  CKelStationUserDb users(usersFile_);
  std::optional<KelStationUser> verified;
  {
    // The semaphore is released on both paths, a throw included, so a failing check does not hold
    // back later log-ins.
    verifying_.acquire();
    try {
      verified = users.Verify(user, password);
    } catch (...) {
      verifying_.release();
      throw;
    }
    verifying_.release();
  }
  if (!verified) {
    if (report_) {
      // A name that is no user may be a password typed into the wrong field: never quoted.
      const bool known = users.Has(user);
      ReportFromOutside("Web: failed log-in as " +
                        (known ? "\"" + Utf8QuotedLine(user) + "\"" : std::string("an unknown name")) + " from " +
                        address + " (" + std::to_string(attempt.inARow) + " in a row)");
    }
    return Refusal(401, "wrong user name or password");
  }
  // A success resets the throttle's count for this name and address.
  throttle_.Succeeded(user, address);
  const bool mayEdit =
      std::find(verified->rights.begin(), verified->rights.end(), suite::RIGHT_Edit) != verified->rights.end();
  bool evicted = false;
  // An empty token means the session limit is reached; evicted means the user's oldest session was
  // ended to make room.
  const std::string token = sessions_.Open({verified->name, mayEdit}, verified->hash, &evicted);
  if (token.empty()) {
    if (report_)
      report_("Web: \"" + Utf8QuotedLine(verified->name) +
                  "\" could not log in: " + std::to_string(CKelWebSessions::kMaxSessions) + " sessions are open",
              true);
    return Refusal(503, "too many sessions are open; try again later");
  }
  if (report_) {
    report_("Web: \"" + Utf8QuotedLine(verified->name) + "\" logged in from " + address +
                (mayEdit ? "" : " (view only)"),
            false);
    if (evicted)
      report_("Web: \"" + Utf8QuotedLine(verified->name) + "\" has more than " +
                  std::to_string(CKelWebSessions::kMaxPerUser) + " sessions; the oldest of them was ended",
              false);
  }
  CKelWebAnswer answer = JsonAnswer(200, {{"user", verified->name}, {"mayEdit", mayEdit}});
  // HttpOnly hides the token from scripts and SameSite=Strict keeps it off requests from other
  // sites; Secure is added only with TLS.
  std::string cookie = std::string(kCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
  if (settings_.UsesTls()) cookie += "; Secure";
  answer.headers.push_back({MHD_HTTP_HEADER_SET_COOKIE, cookie});
  return answer;
}

// The exclusive lock waits for every write and group action in progress; after that, each of them
// answers 503 until the server is made again.
void CKelWebServer::RefuseWrites() {
  std::unique_lock refusing(writesMutex_);
  refusingWrites_ = true;
}

CKelWebAnswer CKelWebServer::Write(const CKelWebSession& session, const CKelWebRequest& request) {
  if (!session.mayEdit) {
    if (report_) report_("Web: \"" + Utf8QuotedLine(session.user) + "\" may not edit; the write was refused", true);
    return Refusal(403, "you may not change values");
  }
  json body = json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("writes") || !body["writes"].is_array())
    return Refusal(400, "a list of writes expected");
  const json& writes = body["writes"];
  // Checked before any entry is parsed.
  if (writes.size() > kMaxWritesPerRequest) return Refusal(413, "too many writes in one request");
  // Every write is checked before the first is sent: a request is carried out whole or not at all.
  struct Checked {
    GUID dataPoint;
    CKelWebWriteTarget target;
    Variant value;
    std::string text;
  };
  std::vector<Checked> checked;
  for (const json& w : writes) {
    if (!w.is_object() || !w.contains("dataPoint") || !w["dataPoint"].is_string() || !w.contains("value"))
      return Refusal(400, "each write needs a data point and a value");
    // A GUID that cannot be parsed gets the same 404 as one that is not in the project.
    auto gid = GUID::Parse(w["dataPoint"].get<std::string>());
    auto target = gid ? view_.WriteTarget(*gid) : std::nullopt;
    if (!target) return Refusal(404, "no such data point in this project");
    // The page offers no control for a data point that cannot be written: neither may a request.
    if (!target->writable) return Refusal(403, "the data point " + target->dataPoint + " cannot be written");
    const json& v = w["value"];
    Variant value;
    // Numbers become doubles and bools become 1.0 or 0.0; text is taken only for a sequence-name
    // data point.
    if (v.is_number())
      value = Variant(v.get<double>());
    else if (v.is_boolean())
      value = Variant(v.get<bool>() ? 1.0 : 0.0);
    else if (v.is_string() && target->type == LuventoTypeSequenceName)
      value = Variant(v.get<std::string>());
    else
      return Refusal(400, "the value for " + target->dataPoint + " is not of its kind");
    // The text for the log is taken from the JSON as sent, so 50.0 is logged as 50.
    checked.push_back({*gid, std::move(*target), std::move(value), ValueText(v)});
  }
  // One packet list for them all: the program takes the whole request or none of it.
  std::vector<CKelPortWrite> batch;
  for (const Checked& c : checked) batch.push_back({c.dataPoint, c.value});
  // The lock covers the hand-over, so RefuseWrites cannot slip in between the check and the write.
  std::shared_lock taking(writesMutex_);
  // A refused hand-over from the program gets the same 503 as a stop.
  if (refusingWrites_ || FAILED(visualisation_.WriteDataPoints(batch))) {
    CKelWebAnswer busy = Refusal(503, "the program does not take writes now; try again shortly");
    busy.headers.push_back({MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(kRetryAfterStopSeconds)});
    return busy;
  }
  for (const Checked& c : checked)
    if (report_)
      report_("Web: \"" + Utf8QuotedLine(session.user) + "\" writes " + c.text + " to " + c.target.installation +
                  " / " + c.target.dataPoint,
              false);
  json accepted = {{"accepted", checked.size()}};
  // Taken into the project, but no box hears of it until the boxes are connected.
  if (visualisation_.ConnectionState() != 1) accepted["notSent"] = "kept, not sent: the boxes are not connected";
  return JsonAnswer(202, accepted);
}

// Two bounds are told apart: a user with too many pages gets 429, and a server with too many pages
// in all gets 503. Each carries a retry after 5 seconds.
int CKelWebServer::StartStream(MHD_Connection* connection, const std::string& token, const std::string& user) {
  bool userFull = false;
  std::shared_ptr<CKelWebClient> client = clients_.Add(CKelWebSessions::SessionId(token), user, &userFull);
  if (!client && userFull) {
    if (report_)
      report_("Web: \"" + Utf8QuotedLine(user) + "\" has " + std::to_string(CKelWebClients::kMaxPerUser) +
                  " pages listening already; one more was turned away",
              true);
    CKelWebAnswer busy = Refusal(429, "too many of your pages are listening; close one");
    busy.headers.push_back({MHD_HTTP_HEADER_RETRY_AFTER, "5"});
    return Queue(connection, busy);
  }
  if (!client) {
    // Said once while the pages are at their bound, not at every page's retry.
    if (!pagesFullReported_.exchange(true) && report_)
      report_("Web: " + std::to_string(CKelWebClients::kMaxClients) +
                  " pages are listening already; more are turned away until one closes",
              true);
    CKelWebAnswer busy = Refusal(503, "too many pages are listening");
    busy.headers.push_back({MHD_HTTP_HEADER_RETRY_AFTER, "5"});
    return Queue(connection, busy);
  }
  pagesFullReported_ = false;
  // From here the stream state is owned by the response; if the response cannot be made,
  // OnStreamEnd frees it and removes the client.
  auto* stream = new CKelWebCallbacks::Stream{this, client, {}};
  // Unknown length, so the stream runs until OnStreamRead ends it; 16 KiB is the most asked of it
  // per call.
  MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024,
                                                             &CKelWebCallbacks::OnStreamRead, stream,
                                                             &CKelWebCallbacks::OnStreamEnd);
  if (!response) {
    CKelWebCallbacks::OnStreamEnd(stream);
    return 0;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  // Asks a proxy in front not to buffer the stream, so events reach the page as they are written.
  MHD_add_response_header(response, "X-Accel-Buffering", "no");
  const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  return queued == MHD_YES;
}
