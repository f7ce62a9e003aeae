#include "BoxHttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <random>

#include "BoxSimPage.h"
#include "BoxText.h"

namespace {

// libmicrohttpd hands the access handler an already decoded path and a parsed argument
// list; the box has to see the query exactly as it was sent (duplicates, empty values,
// bad escapes), so the raw request target is kept from the URI callback. The record
// belongs to the connection, not the request: the library does not report the end of a
// request it refused before the access handler ran, but it always reports a closed
// connection, so nothing is lost to such requests.
struct RequestContext {
  std::string uri;
  bool headersSeen = false;
};

constexpr std::size_t kLoggedQueryLimit = 200;
// One address may hold this many connections; the rest of the connection limit stays
// free for everybody else, whatever one client does.
constexpr unsigned kConnectionLimit = 256;
constexpr unsigned kConnectionsPerAddress = 16;

std::string LoggedTarget(const std::string& target) {
  std::string shown = ShowableRequestText(target, kLoggedQueryLimit);
  if (target.size() > kLoggedQueryLimit) shown += " (" + std::to_string(target.size()) + " bytes)";
  return shown;
}

}  // namespace

struct BoxHttpCallbacks {
  static void OnConnection(void*, MHD_Connection*, void** socketContext, MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      *socketContext = new RequestContext;
    } else {
      delete static_cast<RequestContext*>(*socketContext);
      *socketContext = nullptr;
    }
  }

  // Requests on one connection are handled one after another, so one record serves them all.
  static void* OnUri(void*, const char* uri, MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* request = info ? static_cast<RequestContext*>(info->socket_context) : nullptr;
    if (request) *request = RequestContext{uri ? uri : "", false};
    return request;
  }

  static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char*, const char* method, const char*,
                              const char*, std::size_t* uploadDataSize, void** context) {
    auto* request = static_cast<RequestContext*>(*context);
    if (!request) return MHD_NO;
    // The first call only announces the headers; a body (which no box request has) is
    // read and dropped before the answer goes out.
    if (!request->headersSeen) {
      request->headersSeen = true;
      return MHD_YES;
    }
    if (*uploadDataSize != 0) {
      *uploadDataSize = 0;
      return MHD_YES;
    }
    auto* server = static_cast<BoxHttpServer*>(self);
    // This runs on the library's thread: an exception must end the connection, never
    // the simulator.
    try {
      return server->Dispatch(connection, method, request->uri) ? MHD_YES : MHD_NO;
    } catch (const std::exception& e) {
      server->Log(std::string("500 internal error: ") + e.what());
      return MHD_NO;
    }
  }
};

BoxHttpServer::BoxHttpServer(BoxSimSettings settings, BoxState& state, std::ostream& log)
    : settings_(std::move(settings)), state_(state), log_(log) {
  std::random_device random;
  for (auto& byte : nonceSecret_) byte = static_cast<unsigned char>(random());
}

BoxHttpServer::~BoxHttpServer() { Stop(); }

std::optional<std::string> BoxHttpServer::Start() {
  sockaddr_storage address{};
  unsigned int flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
  if (auto* v4 = reinterpret_cast<sockaddr_in*>(&address); inet_pton(AF_INET, settings_.bind.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(settings_.port));
  } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
             inet_pton(AF_INET6, settings_.bind.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(settings_.port));
    flags |= MHD_USE_IPv6;
  } else {
    return "not a numeric IPv4 or IPv6 address: " + settings_.bind;
  }

  daemon_ = MHD_start_daemon(
      flags, static_cast<std::uint16_t>(settings_.port), nullptr, nullptr, &BoxHttpCallbacks::OnRequest, this,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
      MHD_OPTION_URI_LOG_CALLBACK, &BoxHttpCallbacks::OnUri, this,
      MHD_OPTION_NOTIFY_CONNECTION, &BoxHttpCallbacks::OnConnection, this,
      MHD_OPTION_DIGEST_AUTH_RANDOM, nonceSecret_.size(), nonceSecret_.data(),
      // Room for the nonce counts of many clients, so that a client reusing its nonce
      // (libcurl does, counting nc up) is not sent back to a new challenge.
      MHD_OPTION_NONCE_NC_SIZE, 1024u,
      // A connection that stays silent this long is closed, also while its request is
      // still coming in: clients that send a byte now and then cannot hold their slot.
      MHD_OPTION_CONNECTION_TIMEOUT, settings_.connectionTimeoutSeconds,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, kConnectionsPerAddress,
      // The library splits every query into argument records in the connection's memory
      // before the box sees it; with its default 32 KiB a query of a few hundred "a&"
      // pairs would be dropped unanswered. 1 MiB lets every query up to well beyond
      // 10,000 characters reach the box and get its 400; the connection count bounds
      // the total.
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(1024 * 1024),
      MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit,
      MHD_OPTION_END);
  if (!daemon_) return "cannot listen on " + settings_.bind + " port " + std::to_string(settings_.port);
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : settings_.port;
  return std::nullopt;
}

void BoxHttpServer::Stop() {
  if (daemon_) MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

std::string BoxHttpServer::BaseUrl() const {
  bool v6 = settings_.bind.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + settings_.bind + "]" : settings_.bind) + ":" + std::to_string(port_) + "/";
}

void BoxHttpServer::Log(const std::string& line) {
  std::lock_guard lock(logMutex_);
  log_ << line << std::endl;
}

int BoxHttpServer::Dispatch(MHD_Connection* connection, const std::string& method, const std::string& uri) {
  std::size_t mark = uri.find('?');
  std::string path = uri.substr(0, mark);
  bool hasQuery = mark != std::string::npos;
  std::string query = hasQuery ? uri.substr(mark + 1) : std::string();

  Answer answer;
  std::string cookieToSet;
  if (method != "GET" && method != "HEAD") {
    answer = {405, "text/plain; charset=utf-8", "only GET\n"};
  } else if (path == "/state") {
    answer = {200, "application/json", state_.ToJson().dump() + "\n"};
  } else if (path == "/" && !hasQuery) {
    answer = {200, "text/html; charset=utf-8", std::string(kBoxSimPage, kBoxSimPageSize)};
  } else {
    // Every box answer, a challenge or a refusal too, hands a cookie to a client that
    // has none the box knows. Without parameters the box says how it is (what the editor's
    // Test and its check of an idle box ask), after the credentials as any request.
    const char* cookie = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, BoxSessionCookies::kName);
    if (!cookie || !cookies_.IsKnown(cookie)) cookieToSet = cookies_.Issue();
    answer = hasQuery ? BoxRequest(connection, path, query) : BoxStatus(connection, path);
  }

  MHD_Response* response =
      MHD_create_response_from_buffer(answer.body.size(), answer.body.data(), MHD_RESPMEM_MUST_COPY);
  if (!response) return 0;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  if (answer.status == 405) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  if (!cookieToSet.empty())
    MHD_add_response_header(response, MHD_HTTP_HEADER_SET_COOKIE, BoxSessionCookies::HeaderValue(cookieToSet).c_str());
  MHD_Result queued =
      answer.digestChallenge
          ? MHD_queue_auth_fail_response2(connection, settings_.realm.c_str(), "luvento-box", response,
                                          answer.staleNonce ? MHD_YES : MHD_NO, MHD_DIGEST_ALG_MD5)
          : MHD_queue_response(connection, static_cast<unsigned int>(answer.status), response);
  MHD_destroy_response(response);
  return queued == MHD_YES;
}

std::optional<BoxHttpServer::Answer> BoxHttpServer::Challenge(MHD_Connection* connection, const std::string& path) {
  if (!settings_.DemandsDigest(path)) return std::nullopt;
  // MD5: what libcurl and every Digest client speak; the box is reached over plain HTTP
  // on a local network in any case.
  char* user = MHD_digest_auth_get_username(connection);
  int check = MHD_NO;
  if (user) {
    MHD_free(user);
    check = MHD_digest_auth_check2(connection, settings_.realm.c_str(), settings_.user.c_str(),
                                   settings_.password.c_str(), 300, MHD_DIGEST_ALG_MD5);
  }
  if (check == MHD_YES) return std::nullopt;
  return Answer{401, "text/plain; charset=utf-8", "authentication required\n", true, check == MHD_INVALID_NONCE};
}

BoxHttpServer::Answer BoxHttpServer::BoxStatus(MHD_Connection* connection, const std::string& path) {
  std::optional<Answer> challenge = Challenge(connection, path);
  const Answer answer = challenge ? *challenge : Answer{200, "text/plain; charset=utf-8", "Luvento box: ready\n"};
  Log(std::to_string(answer.status) + " GET " + LoggedTarget(path) + " (status)");
  return answer;
}

BoxHttpServer::Answer BoxHttpServer::BoxRequest(MHD_Connection* connection, const std::string& path,
                                                const std::string& query) {
  const char* cookie = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, BoxSessionCookies::kName);
  BoxRequestRecord record{BoxOutcome::Rejected, path, query, 0, cookie && cookies_.IsKnown(cookie)};
  Answer answer;
  std::string note;

  const std::optional<Answer> challenge = Challenge(connection, path);
  const bool authorised = !challenge;
  if (challenge) {
    answer = *challenge;
    record.outcome = BoxOutcome::Unauthorised;
  }

  if (authorised) {
    BoxCommandResult parsed = ParseBoxCommand(query);
    if (auto* error = std::get_if<BoxCommandError>(&parsed)) {
      answer = {400, "text/plain; charset=utf-8", "bad request: " + error->reason + "\n"};
      note = " (" + error->reason + ")";
    } else {
      const BoxCommand& command = std::get<BoxCommand>(parsed);
      if (state_.Apply(command) == BoxState::Applied::Kept) {
        record.outcome = BoxOutcome::Kept;
        answer = {200, "text/plain; charset=utf-8", "OK\n"};
      } else {
        record.outcome = BoxOutcome::Ignored;
        std::string text = "room " + std::to_string(*command.room) + " is not on this box (rooms 0.." +
                           std::to_string(kBoxRoomCount - 1) + "): ignored";
        answer = {200, "text/plain; charset=utf-8", text + "\n"};
        note = " (" + text + ")";
      }
    }
  }
  record.status = answer.status;
  state_.Record(std::move(record));
  Log(std::to_string(answer.status) + " GET " + LoggedTarget(path + "?" + query) + note);
  return answer;
}
