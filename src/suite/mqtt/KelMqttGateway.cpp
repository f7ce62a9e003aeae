#include "suite/mqtt/KelMqttGateway.h"

#include <mosquitto.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "platform/Utf8.h"
#include "suite/SuiteIds.h"
#include "suite/mqtt/KelMqttPayloadBounds.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

namespace {

constexpr const char* kSystemCertificates = "/etc/ssl/certs";

void InitialiseLibrary() {
  // Once per process and never undone: other gateways may still be running.
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// Why a connection failed, in words.
std::string Reason(int rc) { return rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc); }

std::vector<CKelMqttBroker> NamedBrokers(const CKelMqttSettings& settings, std::string& problem, bool& any) {
  std::vector<CKelMqttBroker> brokers = settings.Brokers(&problem);
  any = !brokers.empty();
  return brokers;
}

}  // namespace

CKelMqttGateway::CKelMqttGateway(const GUID& project, CKelMqttSettings settings, std::string password, Report report)
    : project_(project),
      settings_(std::move(settings)),
      password_(std::move(password)),
      report_(std::move(report)),
      topics_(settings_.topicPrefix, project),
      port_(project),
      rotation_(NamedBrokers(settings_, brokerProblem_, brokersNamed_),
                std::chrono::milliseconds(settings_.reconnectMinMs),
                std::chrono::milliseconds(settings_.reconnectMaxMs)),
      failures_(rotation_.Brokers().size()),
      outbox_(settings_.bufferSize) {}

CKelMqttGateway::~CKelMqttGateway() {
  Stop(std::chrono::milliseconds(0));
  if (client_) mosquitto_destroy(client_);
}

HRESULT CKelMqttGateway::Start() {
  if (client_) return E_UNEXPECTED;
  if (!brokerProblem_.empty() && report_)
    report_("MQTT: the host list names no broker in " + brokerProblem_ + "; " +
                (brokersNamed_ ? "the others are used" : "the gateway stays off"),
            true);
  if (!brokersNamed_) return E_FAIL;
  InitialiseLibrary();
  // The same id on every broker of a cluster: the session, with its subscriptions and
  // the requests queued for us, follows the gateway from node to node.
  std::string problem;
  const std::string randomPart = MqttClientIdRandomPart(settings_.stateFolder, problem);
  if (!problem.empty() && settings_.clientId.empty() && report_)
    report_(
        "MQTT: " + problem + "; the id changes at every start, and requests sent while the service is away are lost",
        true);
  std::string clientId = settings_.ClientIdFor(project_, randomPart);
  client_ = mosquitto_new(clientId.c_str(), /*clean_session=*/false, this);
  if (!client_) return E_OUTOFMEMORY;
  std::string where = settings_.host;
  if (settings_.tls) {
    const char* caFile = settings_.caFile.empty() ? nullptr : settings_.caFile.c_str();
    const char* caPath = caFile ? nullptr : kSystemCertificates;
    // The broker's certificate and host name are always checked.
    if (mosquitto_tls_set(client_, caFile, caPath, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS ||
        mosquitto_tls_opts_set(client_, 1, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
      if (report_) report_("MQTT: the TLS settings for " + where + " cannot be used (CA file \"" + settings_.caFile + "\")", true);
      return E_FAIL;
    }
  }
  if (!settings_.userName.empty() &&
      mosquitto_username_pw_set(client_, settings_.userName.c_str(), password_.empty() ? nullptr : password_.c_str()) !=
          MOSQ_ERR_SUCCESS)
    return E_FAIL;
  // Subscribers learn that the program is out of reach when this client vanishes.
  std::string will = MqttConnectionPayload(suite::kNotConnected, 0);
  mosquitto_will_set(client_, topics_.Connection().c_str(), static_cast<int>(will.size()), will.data(), 1, true);
  // A state message follows the acknowledgement of its request at once; Nagle's algorithm
  // would hold it back until the broker's delayed ACK, tens of milliseconds a write.
  mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
  // The window of unacknowledged messages is ours (kMaxUnacknowledged): the library's own
  // (20 by default) would hold messages back until acknowledgements are read, which a
  // stop no longer does.
  mosquitto_max_inflight_messages_set(client_, 0);
  // Publishing happens on the forwarding thread, the network on a thread of its own.
  mosquitto_threaded_set(client_, true);
  mosquitto_connect_callback_set(client_, &CKelMqttGateway::OnConnect);
  mosquitto_disconnect_callback_set(client_, &CKelMqttGateway::OnDisconnect);
  mosquitto_publish_callback_set(client_, &CKelMqttGateway::OnPublish);
  mosquitto_message_callback_set(client_, &CKelMqttGateway::OnMessage);
  mosquitto_subscribe_callback_set(client_, &CKelMqttGateway::OnSubscribe);

  network_ = std::thread([this] { Network(); });
  forwarder_ = std::thread([this] { Forward(); });
  return S_OK;
}

void CKelMqttGateway::SetInstallations(std::vector<CKelHaInstallation> installations) {
  if (client_ || !settings_.homeAssistantDiscovery) return;
  homeAssistant_ = std::make_unique<CKelHomeAssistant>(settings_.discoveryPrefix, topics_, std::move(installations));
}

void CKelMqttGateway::SetProjectValues(const std::vector<ProjectValue>& values) {
  if (client_) return;  // the threads own the states from the start on
  for (const ProjectValue& v : values) {
    CKelMqttMessage state = MqttStateMessage(topics_, v.dataPoint, v.value, suite::kStatusValue, v.time);
    if (homeAssistant_)
      if (std::optional<CKelMqttMessage> light = homeAssistant_->StateAfter(state)) retained_.Remember(*light);
    retained_.Remember(std::move(state));
  }
}

void CKelMqttGateway::TakeWholeState(std::vector<CKelHaInstallation> installations, std::vector<ProjectValue> values) {
  // Runs on the forwarding thread, which owns the outbox and the retained states.
  port_.DeliverInOrder([this, installations = std::move(installations), values = std::move(values)]() mutable {
    if (homeAssistant_) {
      std::set<std::string> gone;
      for (const CKelMqttMessage& config : DiscoveryMessages()) gone.insert(config.topic);
      homeAssistant_->SetInstallations(std::move(installations));
      for (const CKelMqttMessage& config : DiscoveryMessages()) gone.erase(config.topic);
      // An empty retained config is how Home Assistant is told that an entity is gone.
      for (const std::string& topic : gone) Enqueue({topic, ""}, CKelMqttOutbox::Kind::NeverGivenUp);
      announce_ = true;
    }
    for (const ProjectValue& v : values) {
      CKelMqttMessage state = MqttStateMessage(topics_, v.dataPoint, v.value, suite::kStatusValue, v.time);
      std::optional<CKelMqttMessage> light = homeAssistant_ ? homeAssistant_->StateAfter(state) : std::nullopt;
      EnqueueState(std::move(state));
      if (light) EnqueueState(std::move(*light));
    }
  });
}

std::vector<CKelMqttMessage> CKelMqttGateway::DiscoveryMessages() const {
  return settings_.deviceDiscovery ? homeAssistant_->DeviceDiscovery() : homeAssistant_->Discovery();
}

std::vector<std::pair<GUID, double>> CKelMqttGateway::LastLevels() const {
  return homeAssistant_ ? homeAssistant_->LastLevels() : std::vector<std::pair<GUID, double>>{};
}

std::uint64_t CKelMqttGateway::LastLevelsChanged() const {
  return homeAssistant_ ? homeAssistant_->LastLevelsChanged() : 0;
}

void CKelMqttGateway::SetEffects(std::vector<std::string> effects) {
  if (homeAssistant_ && homeAssistant_->SetEffects(std::move(effects))) announce_ = true;
}

void CKelMqttGateway::SetAvailability(const GUID& installation, bool online) {
  if (!homeAssistant_) return;
  std::lock_guard lock(availabilityMutex_);
  auto [it, added] = availability_.try_emplace(installation, Availability{online, false});
  if (!added && it->second.online == online) return;
  it->second.online = online;
  if (!it->second.changed) availabilityChanged_.push_back(installation);
  it->second.changed = true;
}

void CKelMqttGateway::SetGroups(std::vector<CKelHaGroup> groups, GroupCommandHandler act) {
  if (client_ || !settings_.homeAssistantDiscovery || groups.empty()) return;
  haGroups_ = std::make_unique<CKelHaGroups>(settings_.discoveryPrefix, topics_, std::move(groups));
  groupCommand_ = std::move(act);
}

void CKelMqttGateway::SetGroupState(const GUID& group, const CKelHaGroupState& state) {
  if (!haGroups_) return;
  std::lock_guard lock(groupStatesMutex_);
  auto [it, added] = groupStates_.try_emplace(group, GroupStateOut{state, true});
  if (!added && it->second.state == state) return;
  it->second = {state, true};
}

void CKelMqttGateway::PublishGroupStates(bool all) {
  if (!haGroups_) return;
  std::lock_guard lock(groupStatesMutex_);
  for (auto& [group, out] : groupStates_) {
    if (!all && !out.changed) continue;
    out.changed = false;
    Enqueue({haGroups_->AvailabilityTopic(group), out.state.available ? "online" : "offline"},
            CKelMqttOutbox::Kind::NeverGivenUp);
    Enqueue(haGroups_->StateMessage(group, out.state), CKelMqttOutbox::Kind::NeverGivenUp);
  }
}

// A group's command is read here and handed to the program whole; false for any other topic.
bool CKelMqttGateway::HandOnGroupCommand(const mosquitto_message& message) {
  if (!haGroups_ || !haGroups_->IsCommandTopic(message.topic)) return false;
  const std::size_t size = message.payloadlen > 0 ? static_cast<std::size_t>(message.payloadlen) : 0;
  const std::string payload(static_cast<const char*>(message.payload),
                            std::min(size, mqtt_bounds::kMaxLightCommandBytes));
  std::optional<CKelHaGroupCommand> command;
  if (size <= mqtt_bounds::kMaxLightCommandBytes) command = haGroups_->Command(message.topic, payload);
  if (!command)
    ReportIgnored(message.topic, payload.substr(0, mqtt_bounds::kQuotedBytes));
  else if (groupCommand_)
    groupCommand_(*command);
  return true;
}

void CKelMqttGateway::PublishAvailability(bool all) {
  std::lock_guard lock(availabilityMutex_);
  auto publish = [this](const GUID& installation, Availability& a) {
    a.changed = false;
    Enqueue({homeAssistant_->AvailabilityTopic(installation), a.online ? "online" : "offline"},
            CKelMqttOutbox::Kind::NeverGivenUp);
  };
  if (all) {
    for (auto& [installation, a] : availability_) publish(installation, a);
  } else {
    // Only the changes: a building of thousands of lights walks none of the others.
    for (const GUID& installation : availabilityChanged_) {
      auto it = availability_.find(installation);
      if (it != availability_.end() && it->second.changed) publish(installation, it->second);
    }
  }
  availabilityChanged_.clear();
}

void CKelMqttGateway::PauseRequests() {
  paused_ = true;
  // A read under way hands its requests on before it lets go.
  std::lock_guard read(readMutex_);
  published_.Raise();  // the network thread's wait stops watching for reads now
}

void CKelMqttGateway::Stop(std::chrono::milliseconds drain) {
  if (forwarder_.joinable()) {
    {
      std::lock_guard lock(stopMutex_);
      stopping_ = true;
      drainDeadline_ = std::chrono::steady_clock::now() + drain;
    }
    stopChanged_.notify_all();
    forwarder_.join();
    ReportUndelivered();
  }
  if (network_.joinable()) {
    {
      // First, so that the closed connection is not taken for a lost one.
      std::lock_guard lock(stopMutex_);
      leaving_ = true;
    }
    mosquitto_disconnect(client_);
    published_.Raise();  // the goodbye goes out now, not at the next wait's end
    stopChanged_.notify_all();
    network_.join();
    connected_ = false;
  }
}

// What mosquitto_loop does, waiting with poll() instead of select(): select() cannot watch a
// descriptor numbered 1024 or above, and a service driving hundreds of boxes gets such
// numbers for its broker connection after a reconnect. Messages published from the
// forwarding thread wake the wait through published_.
int CKelMqttGateway::LoopOnce(int timeoutMs) {
  const int socket = mosquitto_socket(client_);
  if (socket < 0) return MOSQ_ERR_NO_CONN;
  const bool reading = !paused_.load();
  pollfd fds[] = {
      {socket, static_cast<short>((reading ? POLLIN : 0) | (mosquitto_want_write(client_) ? POLLOUT : 0)), 0},
      {published_.Fd(), POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return MOSQ_ERR_ERRNO;
  published_.Clear();
  if (!reading && (fds[0].revents & (POLLHUP | POLLERR))) return MOSQ_ERR_CONN_LOST;  // not a spin till the stop
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    // A request read is acknowledged to the broker at once: none may be read once paused.
    std::lock_guard read(readMutex_);
    if (!paused_.load())
      if (int rc = mosquitto_loop_read(client_, 1); rc != MOSQ_ERR_SUCCESS) return rc;
  }
  if (mosquitto_socket(client_) >= 0 && mosquitto_want_write(client_)) {
    if (int rc = mosquitto_loop_write(client_, 1); rc != MOSQ_ERR_SUCCESS) return rc;
  }
  return mosquitto_loop_misc(client_);
}

void CKelMqttGateway::Network() {
  using namespace std::chrono;
  const milliseconds answerWithin(settings_.connectTimeoutMs);
  steady_clock::time_point leaveBy = steady_clock::time_point::max();
  std::string reason;
  bool linked = Attempt(reason);
  steady_clock::time_point answerBy = steady_clock::now() + answerWithin;
  for (;;) {
    {
      std::lock_guard lock(stopMutex_);
      if (leaving_ && leaveBy == steady_clock::time_point::max()) leaveBy = steady_clock::now() + kLeaveWithin;
    }
    if (steady_clock::now() >= leaveBy) return;
    if (linked) {
      // Writes the goodbye too after Stop's disconnect; then the socket closes.
      int rc = LoopOnce(100);
      if (rc == MOSQ_ERR_SUCCESS) {
        if (onBroker_ && subscribeAgainAt_ && steady_clock::now() >= *subscribeAgainAt_) {
          subscribeAgainAt_.reset();
          Subscribe();
        }
        // A broker that accepts and never answers, or a host that swallows the handshake,
        // is left for the next one.
        if (onBroker_ || steady_clock::now() < answerBy) continue;
        reason = "no answer within " + std::to_string(answerWithin.count()) + " ms";
      } else {
        reason = refusal_.empty() ? Reason(rc) : refusal_;
      }
      refusal_.clear();
      linked = false;
      connected_ = false;
    }
    std::unique_lock lock(stopMutex_);
    if (leaving_) return;
    lock.unlock();
    failures_[rotation_.CurrentIndex()] = reason;
    const milliseconds wait = onBroker_ ? ConnectionLost() : AttemptFailed();
    onBroker_ = false;
    lock.lock();
    if (wait.count() > 0 && stopChanged_.wait_for(lock, wait, [this] { return leaving_; })) return;
    lock.unlock();
    // The connection completes in the loop, so that no broker can hold this thread past a stop.
    linked = Attempt(reason);
    answerBy = steady_clock::now() + answerWithin;
  }
}

bool CKelMqttGateway::Attempt(std::string& reason) {
  const CKelMqttBroker& broker = rotation_.Current();
  // Also leaves a connection that is still being set up with another broker.
  int rc = mosquitto_connect_async(client_, broker.host.c_str(), broker.port, settings_.keepAliveSeconds);
  if (rc == MOSQ_ERR_SUCCESS) return true;
  reason = Reason(rc);
  return false;
}

std::chrono::milliseconds CKelMqttGateway::AttemptFailed() {
  const std::chrono::milliseconds wait = rotation_.AttemptFailed();
  if (!rotation_.NoneReachable() || outageReported_) return wait;
  outageReported_ = true;
  if (!report_) return wait;
  const std::vector<CKelMqttBroker>& brokers = rotation_.Brokers();
  if (brokers.size() == 1) {
    report_(
        "MQTT: the broker " + brokers.front().Name() + " is not reachable yet (" + failures_.front() + "); retrying",
        true);
    return wait;
  }
  std::string each;
  for (std::size_t i = 0; i < brokers.size(); ++i) each += (i ? "; " : "") + brokers[i].Name() + ": " + failures_[i];
  report_("MQTT: no broker is reachable (" + each + "); retrying", true);
  return wait;
}

std::chrono::milliseconds CKelMqttGateway::ConnectionLost() {
  lostBefore_ = true;
  const std::string lost = rotation_.Current().Name();
  const std::chrono::milliseconds wait = rotation_.ConnectionLost();
  const bool single = rotation_.Brokers().size() == 1;
  // With a single broker the line says it all; with several, the one that follows a
  // round of failures says that none is left.
  outageReported_ = single;
  if (report_)
    report_("MQTT: the connection to " + lost + " was lost; " +
                (single ? std::string("reconnecting") : "trying " + rotation_.Current().Name()),
            true);
  return wait;
}

void CKelMqttGateway::Forward() {
  for (;;) {
    Take(std::chrono::milliseconds(20));
    Flush();
    const std::int64_t again = announceAgainAt_.load();
    const bool dueAgain = again != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= again;
    if (dueAgain) announceAgainAt_ = 0;
    if (announce_.exchange(false) || (dueAgain && connected_.load())) {
      Announce();
    } else {
      PublishAvailability(false);
      PublishGroupStates(false);
    }
    Flush();

    std::unique_lock lock(stopMutex_);
    if (!stopping_) continue;
    lock.unlock();
    Take(std::chrono::milliseconds(0));
    Flush();
    // Without a broker nothing more can be delivered before the deadline; once reads are
    // paused no acknowledgement comes, and what is handed over goes out before the goodbye.
    const bool handedOver = outbox_.Empty() && (paused_.load() || unacknowledged_.load() <= 0);
    if (handedOver || !connected_.load() || std::chrono::steady_clock::now() >= drainDeadline_) return;
    lock.lock();
    stopChanged_.wait_for(lock, std::chrono::milliseconds(5));
  }
}

// Everything again after a connection, retained, so that this broker (or this node of a
// cluster) holds it whatever it lost or never got; a subscriber finds all of it there.
void CKelMqttGateway::Announce() {
  if (homeAssistant_)
    for (CKelMqttMessage& config : DiscoveryMessages()) Enqueue(std::move(config), CKelMqttOutbox::Kind::NeverGivenUp);
  Enqueue({topics_.Connection(), MqttConnectionPayload(port_.ConnectionState(), SystemClock::Instance().Now())},
          CKelMqttOutbox::Kind::NeverGivenUp);
  PublishAvailability(true);
  if (haGroups_)
    for (CKelMqttMessage& config : haGroups_->Discovery())
      Enqueue(std::move(config), CKelMqttOutbox::Kind::NeverGivenUp);
  PublishGroupStates(true);
  // Bounded by the project's data points and lights; a state reported meanwhile and still
  // waiting is not older than these.
  for (const CKelMqttMessage& state : retained_.All()) Enqueue(state, CKelMqttOutbox::Kind::NeverGivenUp);
}

void CKelMqttGateway::EnqueueState(CKelMqttMessage message) {
  if (!retained_.Remember(message) && !retainedFullReported_) {
    retainedFullReported_ = true;
    if (report_)
      report_("MQTT: more than " + std::to_string(kMaxRetainedStates) +
                  " data points and lights report states; those beyond are not published again after a reconnection",
              true);
  }
  Enqueue(std::move(message));
}

void CKelMqttGateway::Take(std::chrono::milliseconds wait) {
  for (ComPtr<IKelAPacket> p = port_.WaitForPacket(wait); p; p = port_.WaitForPacket(std::chrono::milliseconds(0))) {
    auto message = MqttMessageFor(p.Get(), topics_);
    if (!message) continue;
    std::optional<CKelMqttMessage> light = homeAssistant_ ? homeAssistant_->StateAfter(*message) : std::nullopt;
    if (message->topic == topics_.Connection())
      Enqueue(std::move(*message), CKelMqttOutbox::Kind::NeverGivenUp);
    else
      EnqueueState(std::move(*message));
    if (light) EnqueueState(std::move(*light));
  }
  if (std::uint64_t lost = port_.TakeDroppedCount(); lost && report_)
    report_("MQTT: " + std::to_string(lost) + " packets of the editor were given up: more than " +
                std::to_string(CKelLuventoProjectChannel::kMaxInbox) +
                " waited for the gateway; the project's whole state is published again",
            true);
}

void CKelMqttGateway::Enqueue(CKelMqttMessage message, CKelMqttOutbox::Kind kind) {
  switch (outbox_.Push(std::move(message), kind)) {
    case CKelMqttOutbox::Outcome::Added:
      break;
    case CKelMqttOutbox::Outcome::Replaced:
      ++superseded_;
      break;
    case CKelMqttOutbox::Outcome::AddedGivingUpOldest:
      ++dropped_;
      if (droppedSinceFull_++ == 0 && report_) {
        const std::string full = "the buffer of " + std::to_string(settings_.bufferSize) + " topics is full";
        report_(connected_.load()
                    ? "MQTT: the broker takes the packets slower than they come; " + full +
                          " and the states waiting longest are given up"
                    : "MQTT: " + full + "; the states waiting longest are given up until the broker is back, " +
                          "which then gets the newest state of every data point",
                true);
      }
      break;
  }
  // Handed on at once while the broker keeps up, so that only what has to wait is merged.
  Flush();
}

void CKelMqttGateway::Flush() {
  // Once reads are paused no acknowledgement comes to open the window: the rest goes too.
  while (connected_.load() && !outbox_.Empty() && (unacknowledged_.load() < kMaxUnacknowledged || paused_.load())) {
    const CKelMqttMessage& m = outbox_.Front();
    int rc = mosquitto_publish(client_, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()), m.payload.data(),
                               1, true);
    if (rc != MOSQ_ERR_SUCCESS) return;  // kept for the next connection
    // From here libmosquitto owns it and sends it again after a reconnect until acknowledged.
    ++unacknowledged_;
    outbox_.PopFront();
    published_.Raise();
  }
  if (outbox_.Empty() && droppedSinceFull_ > 0) {
    if (report_)
      report_("MQTT: the buffer is empty again; " + std::to_string(droppedSinceFull_) + " states were given up", true);
    droppedSinceFull_ = 0;
  }
}

void CKelMqttGateway::ReportUndelivered() {
  const std::size_t waiting = outbox_.Size();
  // After a pause nothing is read: handed over is as far as anything can be confirmed.
  const std::int64_t unconfirmed = paused_.load() ? 0 : unacknowledged_.load();
  if ((waiting == 0 && unconfirmed <= 0) || !report_) return;
  report_("MQTT: stopped before the broker took everything: " + std::to_string(waiting) + " messages not sent, " +
              std::to_string(std::max<std::int64_t>(unconfirmed, 0)) + " not confirmed",
          true);
}

void CKelMqttGateway::OnConnect(mosquitto*, void* self, int rc) {
  auto* g = static_cast<CKelMqttGateway*>(self);
  if (rc != 0) {
    // Said with the attempt's failure, once the loop gives up on this broker.
    g->refusal_ = std::string("refused: ") + mosquitto_connack_string(rc);
    return;
  }
  g->rotation_.Connected();
  g->onBroker_ = true;
  g->outageReported_ = false;
  g->subscribeAgainAt_.reset();
  g->subscriptionRefusalReported_ = false;
  g->Subscribe();
  g->connected_ = true;
  g->announce_ = true;
  // After a lost connection the broker may be a cluster node whose cluster is still
  // electing the keepers of the retained messages: those it acknowledged meanwhile it may
  // not have kept. Everything is published once more when that has surely settled.
  if (g->lostBefore_)
    g->announceAgainAt_ = (std::chrono::steady_clock::now() + kAnnounceAgainAfter).time_since_epoch().count();
  if (g->report_) g->report_("MQTT: connected to " + g->rotation_.Current().Name(), false);
}

// The loop that lost the connection says so, naming where it goes next.
void CKelMqttGateway::OnDisconnect(mosquitto*, void* self, int) {
  static_cast<CKelMqttGateway*>(self)->connected_ = false;
}

void CKelMqttGateway::OnPublish(mosquitto*, void* self, int) { --static_cast<CKelMqttGateway*>(self)->unacknowledged_; }

void CKelMqttGateway::Subscribe() {
  subscribed_ = 0;
  mosquitto_subscribe(client_, nullptr, topics_.WriteFilter().c_str(), 1);
  mosquitto_subscribe(client_, nullptr, topics_.ReadFilter().c_str(), 1);
  if (homeAssistant_) mosquitto_subscribe(client_, nullptr, homeAssistant_->CommandFilter().c_str(), 1);
  if (haGroups_) mosquitto_subscribe(client_, nullptr, haGroups_->CommandFilter().c_str(), 1);
}

void CKelMqttGateway::OnSubscribe(mosquitto*, void* self, int, int count, const int* granted) {
  auto* g = static_cast<CKelMqttGateway*>(self);
  // A cluster node refuses subscriptions (0x80) while its cluster elects the keeper of
  // our session after a node died: ask again shortly.
  if (std::any_of(granted, granted + count, [](int qos) { return qos >= 0x80; })) {
    if (!g->subscribeAgainAt_) g->subscribeAgainAt_ = std::chrono::steady_clock::now() + kSubscribeAgainAfter;
    if (!g->subscriptionRefusalReported_ && g->report_)
      g->report_("MQTT: " + g->rotation_.Current().Name() + " refused the subscriptions for now; asking again", true);
    g->subscriptionRefusalReported_ = true;
    return;
  }
  if (++g->subscribed_ == g->ExpectedSubscriptions() && g->subscriptionRefusalReported_) {
    g->subscriptionRefusalReported_ = false;
    if (g->report_) g->report_("MQTT: " + g->rotation_.Current().Name() + " took the subscriptions", false);
  }
}

void CKelMqttGateway::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* g = static_cast<CKelMqttGateway*>(self);
  // A retained request would be carried out again at every subscription: only live ones count.
  if (!message || !message->topic || message->retain) return;
  g->HandOn(*message);
}

void CKelMqttGateway::HandOn(const mosquitto_message& message) {
  const std::size_t size = message.payloadlen > 0 ? static_cast<std::size_t>(message.payloadlen) : 0;
  const auto* bytes = static_cast<const char*>(message.payload);
  if (HandOnGroupCommand(message)) return;
  auto request = topics_.Parse(message.topic);
  bool light = false;
  if (!request && homeAssistant_)
    mosquitto_topic_matches_sub(homeAssistant_->CommandFilter().c_str(), message.topic, &light);
  if (!request && !light) {
    ReportIgnored(message.topic, std::string_view(bytes, std::min(size, mqtt_bounds::kQuotedBytes)));
    return;
  }
  // Refused before it is copied: a value or a command larger than any it can be.
  const std::size_t bound = light ? mqtt_bounds::kMaxLightCommandBytes : mqtt_bounds::kMaxWriteBytes;
  if ((light || request->write) && size > bound) {
    const std::optional<std::uint64_t> said = report_ ? ignored_.Note("oversize") : std::nullopt;
    if (said)
      ReportFromOutside("MQTT: a message of " + std::to_string(size) + " bytes on '" + Utf8QuotedLine(message.topic) +
                        "' was refused: " + (light ? "a light's command" : "a data point's value") + " takes at most " +
                        std::to_string(bound) + " bytes" +
                        (*said > 0 ? " (" + std::to_string(*said) + " such since the last such line)" : ""));
    return;
  }
  HRESULT handed = S_OK;
  if (request) {
    if (!request->write)
      handed = port_.ReadDataPoint(request->dataPoint, 1);
    else if (size > 0)
      handed = port_.WriteDataPoint(request->dataPoint, Variant(std::string(bytes, size)));
    if (FAILED(handed) && report_)
      report_("MQTT: the request on '" + Utf8QuotedLine(message.topic) + "' could not be handed to the program", true);
    return;
  }
  // A light's command: the same writes, in one packet list.
  const std::string payload(bytes, size);
  auto writes = homeAssistant_->Command(message.topic, payload);
  if (!writes) {
    ReportIgnored(message.topic, payload);
    return;
  }
  // One packet list: the program takes the whole command or none of it.
  std::vector<CKelPortWrite> batch;
  for (const CKelHaWrite& w : *writes)
    batch.push_back({w.dataPoint, w.text ? Variant(*w.text) : Variant(w.value), w.fadeMs});
  if (FAILED(port_.WriteDataPoints(batch)) && report_)
    report_("MQTT: the command on '" + Utf8QuotedLine(message.topic) + "' could not be handed to the program", true);
}

// Said once, then counted: a flood of stray messages (a broker that hands this client
// more than it subscribed to, a client gone wrong) must not bury the program's lines.
void CKelMqttGateway::ReportIgnored(std::string_view topic, std::string_view payload) {
  if (!report_) return;
  const bool ours = topic.starts_with(topics_.Base());
  const bool light = ours && topic.ends_with("/light/set");
  const std::optional<std::uint64_t> said = ignored_.Note(!ours ? "outside" : light ? "light" : "request");
  if (!said) return;
  if (*said > 0) {
    ReportFromOutside("MQTT: " + std::to_string(*said) + " messages " +
                      (ours ? "on the project's topics" : "outside the gateway's topics") +
                      " were ignored since the last such line; the latest on '" + Utf8QuotedLine(topic) + "'");
    return;
  }
  ReportFromOutside("MQTT: the message on '" + Utf8QuotedLine(topic) +
                    "' was ignored: neither a data point's request nor a light's command ('" + Utf8QuotedLine(payload) +
                    "')");
}
