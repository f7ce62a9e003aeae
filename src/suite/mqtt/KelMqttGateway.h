#pragma once
// Bridges one project's packets to an MQTT broker, beside the in-process visualisation
// port and through it: requests from the broker become the same kind 2 packets (write:
// code 2, read: code 1), and everything the program sends is published retained with
// QoS 1. While the broker is away or takes messages slower than they come, they wait in
// an outbox that keeps the newest message per topic (at most kMaxUnacknowledged are
// handed to the client library before the broker acknowledges them, whose own queue has
// no bound). The settings may name several brokers (the nodes of a cluster): the network
// thread connects to the first that accepts and moves on to the next when the connection
// is lost, waiting longer and longer only once every broker has failed in turn. The
// session is kept (a stable client id, no clean start, QoS 1 subscriptions), so requests
// published while the gateway moves are delivered where it arrives. After every
// connection the connection state, the announcements, the availability and the newest
// state of every data point and light are published again, retained.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/EventSignal.h"
#include "platform/LineSummary.h"
#include "suite/KelVisualisationPort.h"
#include "suite/mqtt/KelHaGroups.h"
#include "suite/mqtt/KelHomeAssistant.h"
#include "suite/mqtt/KelMqttBrokerRotation.h"
#include "suite/mqtt/KelMqttOutbox.h"
#include "suite/mqtt/KelMqttPayload.h"
#include "suite/mqtt/KelMqttRetainedStates.h"
#include "suite/mqtt/KelMqttSettings.h"
#include "suite/mqtt/KelMqttTopics.h"

struct mosquitto;
struct mosquitto_message;

class CKelMqttGateway {
 public:
  // Called on the gateway's threads; the receiver must hand the text on safely.
  using Report = std::function<void(const std::string& text, bool error)>;

  CKelMqttGateway(const GUID& project, CKelMqttSettings settings, std::string password, Report report);
  ~CKelMqttGateway();
  CKelMqttGateway(const CKelMqttGateway&) = delete;
  CKelMqttGateway& operator=(const CKelMqttGateway&) = delete;

  // Where lines caused from outside go (foreign or malformed messages, oversize ones):
  // kept apart from the program's own in the trace. Unset, they go to the report.
  void SetOutsideReport(Report report) { outsideReport_ = std::move(report); }
  // Starts connecting; a broker that is not there yet is retried. E_FAIL when the client
  // cannot be set up at all (no broker named, bad TLS files, no memory).
  HRESULT Start();
  // The installations Home Assistant is told about when its discovery is on; before Start.
  void SetInstallations(std::vector<CKelHaInstallation> installations);
  // What the project's data points hold, before Start: published as their states (and
  // the lights' states made of them) after every connection, so that a subscriber sees the
  // project's real state from the first second, not only what changed since the start.
  struct ProjectValue {
    GUID dataPoint;
    Variant value;
    FileTime time = 0;
  };
  void SetProjectValues(const std::vector<ProjectValue>& values);
  // The project's installations and values once more while the gateway runs: the program
  // added, renamed or deleted installations, or states were given up on the way here.
  // Taken in order with the program's packets; Home Assistant is told of new lights and
  // its entities of deleted ones are removed.
  void TakeWholeState(std::vector<CKelHaInstallation> installations, std::vector<ProjectValue> values);
  // Whether states were given up since the last whole state (see TakeWholeState).
  bool WholeStateWanted() { return port_.TakeWholeStateWanted(); }
  // The sequence names the lights offer as effects; a changed list is announced again.
  void SetEffects(std::vector<std::string> effects);
  // Each light's last lightness above 0 (what a bare ON brings back), to be kept across
  // restarts; the number grows with every change. Empty without Home Assistant.
  std::vector<std::pair<GUID, double>> LastLevels() const;
  std::uint64_t LastLevelsChanged() const;
  // Whether an installation's box can be reached; published retained when it changes and
  // after every connection to the broker.
  void SetAvailability(const GUID& installation, bool online);
  // The project's groups, each announced as one light while Home Assistant's discovery is
  // on; what their commands ask is handed to `act` on the gateway's network thread (the
  // receiver hands it on safely). Before Start.
  using GroupCommandHandler = std::function<void(const CKelHaGroupCommand&)>;
  void SetGroups(std::vector<CKelHaGroup> groups, GroupCommandHandler act);
  // A group's state as the program judges it: published retained with the group's
  // availability when it changed, and after every connection.
  void SetGroupState(const GUID& group, const CKelHaGroupState& state);
  // Takes no further request: the connection is no longer read, so the broker keeps what
  // comes next (and what it sent unread) in the persistent session for the next start.
  // When this returns, every request read before is in the program's queue. The states
  // are still published.
  void PauseRequests();
  // Forwards what the program has sent by now, waits up to `drain` for the broker's
  // acknowledgements while it is connected (after PauseRequests, only until everything is
  // handed to the connection: no acknowledgement is read any more), then leaves the
  // broker, cleanly when it answers within kLeaveWithin. What the broker has not taken by
  // then is reported.
  void Stop(std::chrono::milliseconds drain = std::chrono::seconds(1));

  bool IsConnected() const { return connected_.load(); }
  // Connected, and the broker has confirmed the request subscriptions.
  bool IsReady() const { return connected_.load() && subscribed_.load() >= ExpectedSubscriptions(); }
  // States given up because more topics waited than the buffer holds.
  std::uint64_t Dropped() const { return dropped_.load(); }
  // Waiting messages replaced by a newer one for the same topic.
  std::uint64_t Superseded() const { return superseded_.load(); }

  // Messages published and not yet acknowledged by the broker, at most: enough to keep
  // the client library's send window full.
  static constexpr std::int64_t kMaxUnacknowledged = 1000;
  // How long Stop gives the network thread to say goodbye to a broker that does not answer.
  static constexpr std::chrono::milliseconds kLeaveWithin{500};
  // Data points and lights whose newest state is published again after a connection.
  static constexpr std::size_t kMaxRetainedStates = 200000;
  // A refused subscription is asked for again after this.
  static constexpr std::chrono::milliseconds kSubscribeAgainAfter{250};
  // After a connection that follows a lost one, everything is published once more after
  // this: longer than a cluster's election of new leaders for what a dead node led.
  static constexpr std::chrono::seconds kAnnounceAgainAfter{12};

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

  void Network();
  // The requests' subscriptions (QoS 1), on the network thread.
  void Subscribe();
  // Starts a connection to the rotation's current broker; false (and why) when it cannot.
  bool Attempt(std::string& reason);
  // What follows a failed attempt or a lost connection (its reason in failures_): the
  // rotation moves on, the change is said in one line, and the wait before the next
  // attempt is given.
  std::chrono::milliseconds AttemptFailed();
  std::chrono::milliseconds ConnectionLost();
  int LoopOnce(int timeoutMs);
  void Forward();
  void Take(std::chrono::milliseconds wait);
  void Enqueue(CKelMqttMessage message, CKelMqttOutbox::Kind kind = CKelMqttOutbox::Kind::State);
  // A state of a data point or light: waits for the broker and is kept for the next connection.
  void EnqueueState(CKelMqttMessage message);
  void Announce();
  std::vector<CKelMqttMessage> DiscoveryMessages() const;
  void Flush();
  void HandOn(const mosquitto_message& message);
  // A message on the project's topics that asks for nothing the gateway can do.
  void ReportIgnored(std::string_view topic, std::string_view payload);
  void PublishAvailability(bool all);
  // The groups' part of the gateway.
  bool HandOnGroupCommand(const mosquitto_message& message);
  void PublishGroupStates(bool all);
  int ExpectedSubscriptions() const { return (homeAssistant_ ? 3 : 2) + (haGroups_ ? 1 : 0); }
  void ReportUndelivered();

  GUID project_;
  CKelMqttSettings settings_;
  std::string password_;
  Report report_;
  Report outsideReport_;
  void ReportFromOutside(const std::string& text) { (outsideReport_ ? outsideReport_ : report_)(text, true); }
  CKelMqttTopics topics_;
  CKelVisualisationPort port_;
  std::unique_ptr<CKelHomeAssistant> homeAssistant_;  // its light states: forwarding thread only
  std::unique_ptr<CKelHaGroups> haGroups_;            // set before Start
  GroupCommandHandler groupCommand_;
  struct GroupStateOut {
    CKelHaGroupState state;
    bool changed = false;
  };
  std::mutex groupStatesMutex_;
  std::map<GUID, GroupStateOut> groupStates_;
  mosquitto* client_ = nullptr;
  // Lines about messages from outside that were refused or ignored: said once, then counted.
  CLineSummary ignored_{SystemClock::Instance()};

  std::string brokerProblem_;  // entries of the host list that name no broker
  bool brokersNamed_ = false;
  // Owned by the network thread (the client library's callbacks run on it).
  CKelMqttBrokerRotation rotation_;
  std::vector<std::string> failures_;  // by broker: why its last attempt failed
  std::string refusal_;                // the broker's answer when it refused us
  bool onBroker_ = false;              // connected since the last attempt
  bool outageReported_ = false;        // the line saying no broker is reachable was given
  bool lostBefore_ = false;            // a connection was lost since the start
  std::optional<std::chrono::steady_clock::time_point> subscribeAgainAt_;
  bool subscriptionRefusalReported_ = false;  // since the connection

  // Owned by the forwarding thread (and by Stop once it has ended).
  CKelMqttOutbox outbox_;
  std::uint64_t droppedSinceFull_ = 0;  // given up since the buffer last ran full
  CKelMqttRetainedStates retained_{kMaxRetainedStates};
  bool retainedFullReported_ = false;

  CEventSignal published_;  // raised by the forwarding thread: the network thread writes
  std::atomic<bool> connected_{false};
  std::atomic<bool> announce_{false};
  std::atomic<std::int64_t> announceAgainAt_{0};  // steady clock ticks; 0: not due
  std::atomic<int> subscribed_{0};  // connected anew: publish the connection state
  std::atomic<std::int64_t> unacknowledged_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> superseded_{0};

  struct Availability {
    bool online = false;
    bool changed = false;
  };
  std::mutex availabilityMutex_;
  // By installation; the topic is made only when a change is published.
  std::map<GUID, Availability> availability_;
  std::vector<GUID> availabilityChanged_;  // each once, until published

  // Held by the network thread while it reads, by PauseRequests to wait for a read to end.
  std::mutex readMutex_;
  std::atomic<bool> paused_{false};

  std::mutex stopMutex_;
  std::condition_variable stopChanged_;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point drainDeadline_;
  bool leaving_ = false;  // the network thread ends once the goodbye is out
  std::thread network_;
  std::thread forwarder_;
};
