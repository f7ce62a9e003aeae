/*
 * Runs the MQTT gateway and the web control page for the document's open project and keeps them in
 * step with it. Start reads the machine's settings and builds each server from a snapshot of the
 * installations. Tick restarts both when the project changes, and otherwise pushes installations,
 * availability, sequence names and kept light levels only when generation counters or timers show
 * a change. Server reports can arrive on other threads: Keep queues them under a mutex and
 * ShowReports writes them out on the loop. The group gateway is attached to both servers and
 * detached from either one that fails to start.
 */
#include "app/LuventoVisualisationServers.h"

#include <map>
#include <optional>

#include "app/LuventoEditorApplication.h"
#include "app/LuventoGroupGateway.h"
#include "app/LuventoLightLevels.h"
#include "model/LuventoInstallationMgr.h"
#include "model/ModelGenerations.h"
#include "platform/Colour.h"
#include "platform/FileTime.h"
#include "sequences/SequenceDirectory.h"
#include "suite/mqtt/KelMqttGateway.h"
#include "support/KelDbgApp.h"
#include "support/TraceSink.h"
#include "web/KelWebServer.h"

namespace {

// What the gateway announces to Home Assistant: each installation with its data points
// and the level it comes back on at.
std::vector<CKelHaInstallation> HomeAssistantInstallations(CLuventoInstallationMgr& installations,
                                                           const std::map<GUID, double>& keptLevels) {
  // A missing data point leaves a null GUID in its field.
  std::vector<CKelHaInstallation> out;
  for (int i = 0; i < installations.GetCount(); ++i) {
    const CLuventoInstallation& inst = *installations.GetAt(i);
    auto gid = [&](int type) {
      const CLuventoDataPoint* p = inst.GetDataPointByType(type);
      return p ? p->GetGid() : GUID();
    };
    CKelHaInstallation h;
    h.gid = inst.GetGid();
    h.name = inst.GetName();
    h.red = gid(LuventoTypeRed);
    h.green = gid(LuventoTypeGreen);
    h.blue = gid(LuventoTypeBlue);
    h.white = gid(LuventoTypeWhite);
    h.colourTemperature = gid(LuventoTypeColorTemperature);
    h.acv = gid(LuventoTypeAcv);
    h.lightness = gid(LuventoTypeLightness);
    h.x = gid(LuventoTypeX);
    h.y = gid(LuventoTypeY);
    h.startSequence = gid(LuventoTypeStartSequence);
    h.sequenceName = gid(LuventoTypeSequenceName);
    if (const CLuventoDataPoint* p = inst.GetDataPointByType(LuventoTypeAcv)) h.acvName = p->GetName();
    if (const CLuventoDataPoint* p = inst.GetDataPointByType(LuventoTypeLightness)) h.lightnessName = p->GetName();
    if (const CLuventoDataPoint* p = inst.GetDataPointByType(LuventoTypeColorTemperature)) {
      h.minKelvin = p->GetMinimum();
      h.maxKelvin = p->GetMaximum();
    }
    // A light that is on announces its current lightness; a light that is off falls back to the
    // level kept for it; with neither, lastLevel keeps its default.
    if (const CLuventoDataPoint* p = inst.GetDataPointByType(LuventoTypeLightness); p && p->GetValue() > 0)
      h.lastLevel = p->GetValue();
    else if (auto kept = keptLevels.find(inst.GetGid()); kept != keptLevels.end())
      h.lastLevel = kept->second;
    out.push_back(std::move(h));
  }
  return out;
}

using KeptLevels = std::vector<std::pair<GUID, double>>;

// What the control page shows: each installation with all its data points as they are now,
// its box and room, and the level its switch turns it back on at while it is off (the level
// Home Assistant keeps for it, else full).
std::vector<CKelWebInstallation> PageInstallations(CLuventoInstallationMgr& installations,
                                                   const std::vector<std::pair<GUID, double>>& keptLevels) {
  // The map keeps the first level when a GUID appears twice in the list.
  const std::map<GUID, double> kept(keptLevels.begin(), keptLevels.end());
  std::vector<CKelWebInstallation> out;
  for (int i = 0; i < installations.GetCount(); ++i) {
    const CLuventoInstallation& inst = *installations.GetAt(i);
    CKelWebInstallation w{inst.GetGid(), inst.GetName(), {}, inst.GetLastColourType()};
    w.boxAddress = inst.BoxAddress();
    w.room = inst.GetRoom();
    w.allRooms = inst.GetAllRooms();
    // Only a positive kept level is shown; otherwise the page's own default applies.
    if (auto found = kept.find(inst.GetGid()); found != kept.end() && found->second > 0) w.lastLevel = found->second;
    for (int d = 0; d < inst.GetDataPointCount(); ++d) {
      const CLuventoDataPoint& p = *inst.GetDataPointAt(d);
      // Only the sequence-name point is sent as text here, while ProjectValues decides by the data
      // point's kind.
      const bool text = p.GetLuventoType() == LuventoTypeSequenceName;
      w.dataPoints.push_back({p.GetGid(), p.GetLuventoType(), p.GetName(), p.GetMinimum(), p.GetMaximum(),
                              p.CanWrite(), text ? Variant(p.GetStringValue()) : Variant(p.GetValue())});
    }
    out.push_back(std::move(w));
  }
  return out;
}

// What every data point of the project holds now. The colour kind the box shows (the one
// written last; the channels when that is not known) comes last, since a light's state
// shows the colour kind reported last.
std::vector<CKelMqttGateway::ProjectValue> ProjectValues(CLuventoInstallationMgr& installations) {
  std::vector<CKelMqttGateway::ProjectValue> out;
  for (int i = 0; i < installations.GetCount(); ++i) {
    const CLuventoInstallation& inst = *installations.GetAt(i);
    auto add = [&](const CLuventoDataPoint& p) {
      const bool text = p.GetKind() == DataPointKindString;
      out.push_back({p.GetGid(), text ? Variant(p.GetStringValue()) : Variant(p.GetValue()), p.GetTimeStamp()});
    };
    for (int d = 0; d < inst.GetDataPointCount(); ++d) add(*inst.GetDataPointAt(d));
    // A colour type of 0 means no kind has been written yet, so the red group stands in. Its
    // points are added again after all the others, so they appear twice and are reported last.
    const int shown = inst.GetLastColourType() != 0 ? inst.GetLastColourType() : LuventoTypeRed;
    for (int type : LuventoGroupTypes(shown))
      if (const CLuventoDataPoint* p = inst.GetDataPointByType(type)) add(*p);
  }
  return out;
}

KelWebAvailability AvailabilityOf(const CLuventoInstallation& inst) {
  // Not connected wins over a failed request.
  if (!inst.IsConnected()) return KelWebAvailability::NotConnected;
  return inst.LastRequestFailed() ? KelWebAvailability::NotAnswering : KelWebAvailability::Online;
}

}  // namespace

CLuventoVisualisationServers::CLuventoVisualisationServers(CLuventoEditorApplication& core, RegistryHive& machineHive)
    : core_(core), machineHive_(machineHive) {}

CLuventoVisualisationServers::~CLuventoVisualisationServers() {
  // A zero wait on destruction; the ordinary Stop path uses the gateway's default.
  if (gateway_) gateway_->Stop(std::chrono::milliseconds(0));
  if (web_) web_->Stop();
}

void CLuventoVisualisationServers::Keep(const std::string& text, bool error, bool outside) {
  // Callable from any thread; the lines are shown later by ShowReports on the loop.
  std::lock_guard lock(reportsMutex_);
  reports_.push_back({text, error, outside});
}

void CLuventoVisualisationServers::Start() {
  // Without a project, nothing starts. Tick sets project_ to null beforehand, so a closed project
  // does not restart on every tick.
  if (!core_.HasDocument() || core_.Document().GetProjectId().IsNull()) return;
  project_ = core_.Document().GetProjectId();
  // All-ones never equals a generation, so the first TellAvailability pushes every installation.
  availabilityToldAt_ = redLinesToldAt_ = ~std::uint64_t{0};
  // Records what the servers are built with, so TellInstallations does not send it again on the
  // next tick.
  installationsToldAt_ = GidGeneration();
  installationsTold_ = core_.Document().GetInstallations().GetCount();
  editsTold_ = core_.Document().InstallationsEdited();
  nextSequenceScan_ = {};
  redLinesSeen_.clear();
  groupGateway_ = std::make_unique<CLuventoGroupGateway>(core_.Groups(), core_.Messages(), core_.Clock());
  // The gateway starts first because the page takes its kept levels from the gateway.
  StartGateway();
  StartPage();
  TellAvailability();
  TellSequences();
  ShowReports();
}

void CLuventoVisualisationServers::StartGateway() {
  CKelMqttSettings settings = CKelMqttSettings::Read(machineHive_);
  if (!settings.enabled) return;
  if (auto dataFolder = CKelDbgApp::FindDataFolder(machineHive_)) settings.stateFolder = dataFolder->string();
  std::string password;
  if (!settings.passwordFile.empty()) {
    std::string problem;
    auto read = ReadMqttPasswordFile(settings.passwordFile, problem);
    // An unusable password file leaves only the gateway off; the page may still start.
    if (!read) {
      core_.Messages().AddSystemMessage("MQTT: the password file cannot be used (" + problem + "); the gateway stays off",
                                        colours::kError);
      return;
    }
    password = std::move(*read);
  }
  gateway_ = std::make_unique<CKelMqttGateway>(project_, settings, std::move(password),
                                               [this](const std::string& text, bool error) { Keep(text, error); });
  gateway_->SetOutsideReport([this](const std::string& text, bool error) { Keep(text, error, true); });
  std::map<GUID, double> keptLevels;
  levelsFolder_.clear();
  // Levels are kept only with Home Assistant discovery and a project model; an empty levelsFolder_
  // turns KeepLightLevels off.
  if (const CLuventoEditProjectModel* model = core_.Document().GetProjectModel();
      model && settings.homeAssistantDiscovery) {
    levelsFolder_ = model->GetFolder();
    std::string problem;
    keptLevels =
        CLuventoLightLevels(levelsFolder_).Read(filetime::FormatLocal(core_.Clock().Now(), "%Y%m%d-%H%M%S"), problem);
    if (!problem.empty()) core_.Messages().AddSystemMessage("MQTT: " + problem, colours::kError);
  }
  gateway_->SetInstallations(HomeAssistantInstallations(core_.Document().GetInstallations(), keptLevels));
  gateway_->SetProjectValues(ProjectValues(core_.Document().GetInstallations()));
  // Taking the gateway's counter as the baseline stops the levels just read from being written
  // straight back.
  levelsKept_ = gateway_->LastLevelsChanged();
  groupGateway_->Attach(*gateway_);
  // On failure, the gateway's own reports are shown first so they come before the closing red
  // line.
  if (FAILED(gateway_->Start())) {
    groupGateway_->DetachGateway();
    gateway_.reset();
    ShowReports();
    core_.Messages().AddSystemMessage("MQTT: the gateway cannot be started", colours::kError);
  }
}

void CLuventoVisualisationServers::StartPage() {
  CKelWebSettings settings = CKelWebSettings::Read(machineHive_);
  if (!settings.enabled) return;
  auto dataFolder = CKelDbgApp::FindDataFolder(machineHive_);
  // The page's users live under the data folder, so without it there is no page.
  if (!dataFolder) {
    core_.Messages().AddSystemMessage("Web: the suite's data folder is not known; the control page stays off",
                                      colours::kError);
    return;
  }
  web_ = std::make_unique<CKelWebServer>(
      project_, settings, *dataFolder / "Station" / "users",
      PageInstallations(core_.Document().GetInstallations(), gateway_ ? gateway_->LastLevels() : KeptLevels{}),
      [this](const std::string& text, bool error) { Keep(text, error); });
  web_->SetOutsideReport([this](const std::string& text, bool error) { Keep(text, error, true); });
  groupGateway_->AttachPage(*web_);
  if (FAILED(web_->Start())) {
    groupGateway_->DetachPage();
    web_.reset();  // its report says why
  }
}

void CLuventoVisualisationServers::Tick() {
  // Only checked while a document exists; with none, the current servers keep running.
  if (core_.HasDocument() && core_.Document().GetProjectId() != project_) {
    // The window opened another project (or closed it): serve the one now open.
    Stop();
    project_ = GUID();
    Start();
  }
  TellInstallations();
  TellAvailability();
  TellSequences();
  if (groupGateway_) groupGateway_->Tick();
  KeepLightLevels(false);
  ShowReports();
}

// Writes at most once a second unless now is set. Between writes, changes are not lost:
// levelsKept_ is updated only when a write happens, so a change at 0.2 s after a write at 0 s is
// written on the first tick after 1 s. A failed write is reported once and not retried until the
// levels change again.
void CLuventoVisualisationServers::KeepLightLevels(bool now) {
  if (!gateway_ || levelsFolder_.empty() || gateway_->LastLevelsChanged() == levelsKept_) return;
  const SteadyTime time = core_.Clock().Steady();
  if (!now && time < nextLevelsWrite_) return;
  nextLevelsWrite_ = time + filetime::kPerSecond;
  levelsKept_ = gateway_->LastLevelsChanged();
  if (std::string problem = CLuventoLightLevels(levelsFolder_).Write(gateway_->LastLevels()); !problem.empty())
    core_.Messages().AddSystemMessage(
        "MQTT: the lights' levels could not be kept in " + levelsFolder_ + " (" + problem + ")", colours::kError);
}

void CLuventoVisualisationServers::TellInstallations() {
  // The windowed editor adds, renames and deletes installations while the page and Home
  // Assistant show them; and a consumer that gave reports up needs the whole state.
  if (!web_ && !gateway_) return;
  CLuventoInstallationMgr& installations = core_.Document().GetInstallations();
  // Any of the three counters changing means installations were added, deleted or edited.
  const bool changed = GidGeneration() != installationsToldAt_ || installations.GetCount() != installationsTold_ ||
                       core_.Document().InstallationsEdited() != editsTold_;
  installationsToldAt_ = GidGeneration();
  installationsTold_ = installations.GetCount();
  editsTold_ = core_.Document().InstallationsEdited();
  const bool pageWants = web_ && web_->WholeStateWanted();
  const bool gatewayWants = gateway_ && gateway_->WholeStateWanted();
  if (web_ && (changed || pageWants))
    web_->SetInstallations(PageInstallations(installations, gateway_ ? gateway_->LastLevels() : KeptLevels{}));
  // Empty kept levels here: the announced last level comes only from current lightness.
  if (gateway_ && (changed || gatewayWants))
    gateway_->TakeWholeState(HomeAssistantInstallations(installations, {}), ProjectValues(installations));
  if (changed) availabilityToldAt_ = redLinesToldAt_ = ~std::uint64_t{0};  // the new ones start "not connected"
}

void CLuventoVisualisationServers::TellAvailability() {
  if (!gateway_ && !web_) return;
  // Only after a box's state changed: a building of thousands is not walked every tick.
  // A new red line changes only what the page shows.
  const std::uint64_t links = LinkGeneration(), redLines = RedLineGeneration();
  const bool linksChanged = links != availabilityToldAt_;
  if (!linksChanged && (!web_ || redLines == redLinesToldAt_)) return;
  availabilityToldAt_ = links;
  redLinesToldAt_ = redLines;
  CLuventoInstallationMgr& installations = core_.Document().GetInstallations();
  for (int i = 0; i < installations.GetCount(); ++i) {
    const CLuventoInstallation& inst = *installations.GetAt(i);
    const KelWebAvailability availability = AvailabilityOf(inst);
    if (gateway_ && linksChanged) gateway_->SetAvailability(inst.GetGid(), availability == KelWebAvailability::Online);
    if (web_) web_->SetAvailability(inst.GetGid(), availability, RedLineWithItsTime(inst));
  }
}

std::string CLuventoVisualisationServers::RedLineWithItsTime(const CLuventoInstallation& inst) {
  const std::string& line = inst.GetLastRedLine();
  if (line.empty()) return {};
  // The time a line was first seen here: the pages follow every red line within a tick.
  auto [it, added] = redLinesSeen_.try_emplace(inst.GetGid(), line, core_.Clock().Now());
  if (!added && it->second.first != line) it->second = {line, core_.Clock().Now()};
  return filetime::FormatLocal(it->second.second, "%H:%M:%S") + " " + line;
}

void CLuventoVisualisationServers::TellSequences() {
  if (!gateway_ && !web_) return;
  // Sequence files come and go while the program runs: look again now and then.
  const auto now = std::chrono::steady_clock::now();
  // Scans at most once per kSequenceScanInterval on the steady clock; the first call after Start
  // scans at once.
  if (now < nextSequenceScan_) return;
  nextSequenceScan_ = now + kSequenceScanInterval;
  SequenceNameList sequences = ListSequenceNames(core_.Sequences().GetSequenceDirectory(), kMaxSequences);
  // The overflow line is shown only when the count exceeds the limit and differs from the last
  // scan, so a repeated scan does not repeat it.
  if (sequences.found > kMaxSequences && sequences.found != sequencesFound_)
    core_.Messages().AddSystemMessage(std::string(gateway_ ? "MQTT" : "Web") + ": the sequence folder holds " +
                                          std::to_string(sequences.found) + " sequences; the first " +
                                          std::to_string(kMaxSequences) +
                                          (gateway_ ? " are offered as effects" : " are offered on the page") +
                                          ", the others start by their name",
                                      colours::kNormal);
  sequencesFound_ = sequences.found;
  if (web_) web_->SetSequences(sequences.names);
  // The names are moved in last, after the page has had its copy.
  if (gateway_) gateway_->SetEffects(std::move(sequences.names));
}

void CLuventoVisualisationServers::StopTakingWrites() {
  // The page refuses writes and gateway requests pause, while commands the group gateway already
  // holds are still carried out.
  if (web_) web_->RefuseWrites();
  if (gateway_) gateway_->PauseRequests();
  if (groupGateway_) groupGateway_->CarryOutCommands();
}

void CLuventoVisualisationServers::Stop() {
  // Levels are forced out while the gateway still exists; both servers stop before ShowReports so
  // their last reports appear, and only then are they released.
  KeepLightLevels(true);
  if (gateway_) gateway_->Stop();
  if (web_) web_->Stop();
  ShowReports();
  gateway_.reset();
  groupGateway_.reset();
  web_.reset();
}

void CLuventoVisualisationServers::ShowReports() {
  std::deque<Report> reports;
  {
    std::lock_guard lock(reportsMutex_);
    // Swapping under the lock and writing outside it keeps Keep from waiting on the message
    // output.
    reports.swap(reports_);
  }
  for (const Report& r : reports) {
    std::optional<KelUtil::TraceFromOutside> outside;
    // A report marked as coming from outside holds a TraceFromOutside for as long as its line is
    // being added.
    if (r.outside) outside.emplace();
    core_.Messages().AddSystemMessage(r.text, r.error ? colours::kError : colours::kNormal);
  }
}

bool CLuventoVisualisationServers::GatewayConnected() const { return gateway_ && gateway_->IsConnected(); }

std::string CLuventoVisualisationServers::PageAddress() const { return web_ ? web_->Origin() + "/" : std::string(); }

std::string CLuventoVisualisationServers::StatusText() const {
  std::string text;
  if (gateway_) text = GatewayConnected() ? "MQTT: connected" : "MQTT: no broker";
  // The two parts are separated by two spaces when both servers run; with neither running, the
  // text is empty.
  if (web_) text += std::string(text.empty() ? "" : "  ") + "Page: " + PageAddress();
  return text;
}
