#pragma once
// The control page's HTTP side on libmicrohttpd, one thread per connection: serves the
// page, logs users in against the station's user database, pushes every change of the
// project to the open pages (Server-Sent Events) and hands the pages' writes to the
// program as visualisation writes, through the project's visualisation port, exactly as
// the MQTT gateway does. HTTPS with the configured certificate; plain HTTP only on a
// loopback address.
//
// Every change (log-in, log-out, write) must come from the page's own origin, a write
// needs the edit right (403 otherwise), and failed log-ins are slowed down and reported
// in red, never with the password.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <semaphore>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/LineSummary.h"
#include "suite/KelVisualisationPort.h"
#include "web/KelWebClients.h"
#include "web/KelWebConnections.h"
#include "web/KelWebGroupsView.h"
#include "web/KelWebLoginThrottle.h"
#include "web/KelWebProjectView.h"
#include "web/KelWebSessions.h"
#include "web/KelWebSettings.h"

struct MHD_Daemon;
struct MHD_Connection;

struct CKelWebRequest;
struct CKelWebAnswer;

class CKelWebServer {
 public:
  // Called on the server's threads; the receiver must hand the text on safely.
  using Report = std::function<void(const std::string& text, bool error)>;

  static constexpr const char* kCookieName = "luvento_session";

  CKelWebServer(const GUID& project, CKelWebSettings settings, std::filesystem::path usersFile,
                std::vector<CKelWebInstallation> installations, Report report,
                const IClock& clock = SystemClock::Instance());
  ~CKelWebServer();
  CKelWebServer(const CKelWebServer&) = delete;
  CKelWebServer& operator=(const CKelWebServer&) = delete;

  // Where lines caused from outside go (refused origins and connections, oversize input,
  // failed log-ins): kept apart from the program's own in the trace. Unset, they go to the
  // report.
  void SetOutsideReport(Report report) { outsideReport_ = std::move(report); }
  // Listens; the refusal or failure is reported and gives E_FAIL.
  HRESULT Start();
  // Ends the live streams and the connections, then the forwarding.
  void Stop();
  // From now on every write is answered 503 with Retry-After (the program is stopping);
  // when this returns, each write answered 202 is in the program's queue.
  void RefuseWrites();
  // Seconds a refused write is told to wait: a restart of the service.
  static constexpr int kRetryAfterStopSeconds = 5;
  // https://127.0.0.1:8443 (no trailing slash).
  std::string Origin() const;
  // " (every IPv4 address of this machine)" after Origin when it names no single address.
  std::string Reach() const;
  std::size_t ListeningPages() const { return clients_.Count(); }

  // The project's installations as they are now (added, renamed, deleted, their limits or
  // rights changed, or reports were given up on the way here): taken in order with the
  // program's packets, and every page gets the whole project again.
  void SetInstallations(std::vector<CKelWebInstallation> installations);
  // Whether reports were given up since the last whole project (see SetInstallations).
  bool WholeStateWanted() { return visualisation_.TakeWholeStateWanted(); }
  // Where the sessions are kept across restarts, beside the station's users file.
  static std::filesystem::path SessionsFile(const std::filesystem::path& usersFile, const GUID& project);
  // What the program knows of its boxes and sequences, pushed to the pages on change.
  void SetAvailability(const GUID& installation, KelWebAvailability availability, const std::string& lastRedLine);
  void SetSequences(std::vector<std::string> names);
  // A page's command for a group (with the edit right) is handed to `act` on the server's
  // threads (the receiver hands it on safely). Before Start.
  using GroupCommandHandler = std::function<void(const CKelWebGroupCommand&)>;
  void SetGroupCommandHandler(GroupCommandHandler act) { groupCommand_ = std::move(act); }
  // A page's change of the groups (with the edit right), handed to `edit` on the server's
  // threads; the answer says later why it was refused (empty: done). Before Start.
  using GroupEditHandler = std::function<std::future<std::string>(const CKelWebGroupEdit&)>;
  // How long a page waits for the program to take a change of the groups.
  static constexpr std::chrono::seconds kGroupEditWait{5};
  void SetGroupEditHandler(GroupEditHandler edit) { groupEdit_ = std::move(edit); }
  // The project's groups, at any time: the pages get them anew.
  void SetGroups(std::vector<CKelWebGroup> groups);
  void SetGroupState(const GUID& group, const CKelWebGroupState& state);

 private:
  friend struct CKelWebCallbacks;

  int Dispatch(MHD_Connection* connection, CKelWebRequest& request);
  CKelWebAnswer Login(MHD_Connection* connection, const CKelWebRequest& request);
  CKelWebAnswer Write(const CKelWebSession& session, const CKelWebRequest& request);
  CKelWebAnswer GroupCommand(const CKelWebSession& session, const CKelWebRequest& request);
  CKelWebAnswer GroupEdit(const CKelWebSession& session, const CKelWebRequest& request);
  int StartStream(MHD_Connection* connection, const std::string& token, const std::string& user);
  void FollowUsers();
  void KeepSessions(bool used);
  void ReportOutside(const std::string& address, const std::string& kind, const std::string& line);
  // Says that a body is larger than its endpoint takes and, with answer (the body still
  // unread), answers 413. False when the connection is to be closed.
  bool Oversize(MHD_Connection* connection, const CKelWebRequest& request, const std::string& size, bool answer);
  // Sends the answer with the headers every answer of the page carries.
  int Queue(MHD_Connection* connection, CKelWebAnswer& answer);
  bool FromOwnOrigin(MHD_Connection* connection) const;
  void Forward();
  void Publish(const CKelWebEvent& event);

  CKelWebSettings settings_;
  std::filesystem::path usersFile_;
  Report report_;
  Report outsideReport_;
  void ReportFromOutside(const std::string& text) { (outsideReport_ ? outsideReport_ : report_)(text, true); }
  CKelWebProjectView view_;
  CKelWebGroupsView groups_;
  GroupCommandHandler groupCommand_;  // set before Start
  GroupEditHandler groupEdit_;        // set before Start
  CKelWebSessions sessions_;
  CLineSummary outside_;       // by source and kind
  CLineSummary libraryLines_;  // the HTTP library's complaints and late requests
  CKelWebConnections connections_;
  CKelWebLoginThrottle throttle_;
  CKelWebClients clients_;
  CKelVisualisationPort visualisation_;
  // Each check of a password takes a slow hash's time and memory: a few at a time.
  std::counting_semaphore<2> verifying_{2};
  std::string certificate_;  // PEM; must outlive the daemon
  std::string key_;
  MHD_Daemon* daemon_ = nullptr;
  int listeningPort_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> pagesFullReported_{false};
  // Held shared by a write from its check to its hand-over, alone by RefuseWrites.
  std::shared_mutex writesMutex_;
  bool refusingWrites_ = false;
  std::thread forwarder_;
  std::string usersStamp_;  // the users file as last read (forwarding thread)
};
