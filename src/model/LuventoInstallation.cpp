/*
 * Builds the twelve data points of one box installation from a fixed table of defaults, and turns
 * a written value into an HTTP query for the box. The query carries the whole parameter group and
 * an optional room prefix. Requests go through a per-installation queue created by Connect. The
 * queue's completion judges each result, updates the failed flag, and records what the box took,
 * which GetShownValue then prefers over the stored value. Address or credential changes while
 * connected swap the session in place. Writes also tell the fade watch, so a running fade stops
 * for those quantities.
 */
#include "model/LuventoInstallation.h"

#include <vector>

#include "box/BoxSession.h"
#include "model/BoxUrl.h"
#include "platform/CLocale.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"

namespace {

// One row per data point: the quantity, resource string ids for name and description (loaded in
// the constructor), kind, bounds and unit text.
struct DataPointDefault {
  std::int32_t type;
  unsigned name;
  unsigned description;
  std::int32_t kind;
  double minimum;
  double maximum;
  const char* unit;
};

// Index order: the order of display and of the project file.
constexpr DataPointDefault kDefaults[CLuventoInstallation::kDataPointCount] = {
    {LuventoTypeRed, IDS_DP_RED, IDS_DP_RED_DESC, DataPointKindAnalog, 0, 100, "%"},
    {LuventoTypeGreen, IDS_DP_GREEN, IDS_DP_GREEN_DESC, DataPointKindAnalog, 0, 100, "%"},
    {LuventoTypeBlue, IDS_DP_BLUE, IDS_DP_BLUE_DESC, DataPointKindAnalog, 0, 100, "%"},
    {LuventoTypeWhite, IDS_DP_WHITE, IDS_DP_WHITE_DESC, DataPointKindAnalog, 0, 100, "%"},
    {LuventoTypeColorTemperature, IDS_DP_COLORTEMP, IDS_DP_COLORTEMP_DESC, DataPointKindAnalog, 2000, 10000,
     "Kelvin"},
    {LuventoTypeAcv, IDS_DP_ACV, IDS_DP_ACV_DESC, DataPointKindAnalog, 0, 100, "%"},
    {LuventoTypeLightness, IDS_DP_LIGHTNESS, IDS_DP_LIGHTNESS_DESC, DataPointKindAnalog, 0, 100, "%"},
    {LuventoTypeX, IDS_DP_X, IDS_DP_X_DESC, DataPointKindAnalog, 150, 700, "\u2030"},
    {LuventoTypeY, IDS_DP_Y, IDS_DP_Y_DESC, DataPointKindAnalog, 150, 700, "\u2030"},
    {LuventoTypeExt, IDS_DP_EXT, IDS_DP_EXT_DESC, DataPointKindBinary, 0, 1, ""},
    {LuventoTypeStartSequence, IDS_DP_STARTSEQ, IDS_DP_STARTSEQ_DESC, DataPointKindBinary, 0, 1, ""},
    {LuventoTypeSequenceName, IDS_DP_SEQNAME, IDS_DP_SEQNAME_DESC, DataPointKindString, 0, 0, ""},
};

// Index of each quantity 1..12 in the index order.
constexpr int kIndexOfType[13] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};

// Host used when none is given: messages vanish, sequences cannot be started or stopped (both
// return false), and the settings are default-constructed.
class CNullBoxHost final : public ILuventoBoxHost {
 public:
  void AddLuventoMessage(const std::string&, COLORREF) override {}
  void AddSystemMessage(const std::string&, COLORREF) override {}
  bool StartSequence(const std::string&, const GUID&) override { return false; }
  bool StopSequence(const GUID&) override { return false; }
  const CLuventoBoxSettings& GetBoxSettings() const override { return settings_; }
  // A function-local static, built once from the default settings' maxBoxConnections, so every
  // installation on the null host shares one transport.
  CLuventoBoxTransport& GetBoxTransport() override {
    static CLuventoBoxTransport transport(settings_.maxBoxConnections);
    return transport;
  }

 private:
  CLuventoBoxSettings settings_;
};

// Produces "name=value", with the value written by FormatWholeC; BuildParameterList joins these
// with "&".
std::string Parameter(const std::string& name, double value) { return name + "=" + FormatWholeC(value); }

}  // namespace

// Maps a quantity to its group number, e.g. Green or White gives Red, Y gives X, and colour
// temperature stays itself.
int LuventoParameterGroup(int type) {
  switch (type) {
    case LuventoTypeRed:
    case LuventoTypeGreen:
    case LuventoTypeBlue:
    case LuventoTypeWhite:
      return LuventoTypeRed;
    case LuventoTypeX:
    case LuventoTypeY:
      return LuventoTypeX;
    default:
      return type;
  }
}

// Lists the group in sending order, e.g. Blue gives {Red, Green, Blue, White}; SendWritten
// snapshots exactly these values into request.sent.
std::vector<int> LuventoGroupTypes(int type) {
  switch (LuventoParameterGroup(type)) {
    case LuventoTypeRed:
      return {LuventoTypeRed, LuventoTypeGreen, LuventoTypeBlue, LuventoTypeWhite};
    case LuventoTypeX:
      return {LuventoTypeX, LuventoTypeY};
    default:
      return {type};
  }
}

// One host for the whole program, the default argument of the installation constructor.
ILuventoBoxHost& NullBoxHost() {
  static CNullBoxHost host;
  return host;
}

// Parses the url and returns its shown form; used for every message text so no password reaches
// the lists.
std::string UrlWithoutPassword(const std::string& url) { return CLuventoBoxUrl::Parse(url).shown; }

// Each installation gets a fresh GUID. Its data points are filled row by row from kDefaults, so
// index i holds the quantity of row i.
CLuventoInstallation::CLuventoInstallation(ILuventoBoxHost& host) : gid_(CoCreateGuid()), host_(&host) {
  for (int i = 0; i < kDataPointCount; ++i) {
    const DataPointDefault& d = kDefaults[i];
    CLuventoDataPoint& dp = dataPoints_[static_cast<std::size_t>(i)];
    dp.SetLuventoType(d.type);
    dp.SetKind(d.kind);
    dp.SetName(LoadResourceString(d.name));
    dp.SetDescription(LoadResourceString(d.description));
    dp.SetUnit(d.unit);
    dp.SetMinimum(d.minimum);
    dp.SetMaximum(d.maximum);
    dp.SetValue(0.0);  // within the bounds from the start: X, Y and colour temperature begin at their minimum
  }
}

CLuventoInstallation::~CLuventoInstallation() = default;

// Indices outside 0..11 give null rather than touching the array.
CLuventoDataPoint* CLuventoInstallation::GetDataPointAt(int index) {
  return index >= 0 && index < kDataPointCount ? &dataPoints_[static_cast<std::size_t>(index)] : nullptr;
}

// Reuses the non-const bounds check; the cast only serves the lookup and nothing is modified.
const CLuventoDataPoint* CLuventoInstallation::GetDataPointAt(int index) const {
  return const_cast<CLuventoInstallation*>(this)->GetDataPointAt(index);
}

// Types outside 1..12 give null before kIndexOfType is read, so its -1 entry for type 0 is never
// used. Example: type 12 reads kIndexOfType[12] = 9, while types 10 and 11 keep indices 10 and 11.
CLuventoDataPoint* CLuventoInstallation::GetDataPointByType(int type) {
  return type >= 1 && type <= 12 ? GetDataPointAt(kIndexOfType[type]) : nullptr;
}

const CLuventoDataPoint* CLuventoInstallation::GetDataPointByType(int type) const {
  return const_cast<CLuventoInstallation*>(this)->GetDataPointByType(type);
}

// A linear search over the twelve points; null when none has the GID.
CLuventoDataPoint* CLuventoInstallation::FindDataPoint(const GUID& gid) {
  for (auto& dp : dataPoints_)
    if (dp.GetGid() == gid) return &dp;
  return nullptr;
}

// The url is repaired and stripped of control characters first. A password found in it that
// differs from the stored one replaces it and clears url_, so ChangeSessionText sees a change even
// when the shown address is the same; url_ itself only ever stores the password-free form.
void CLuventoInstallation::SetUrl(const std::string& url) {
  const std::string repaired = WithoutControlCharacters(Utf8Repair(url));
  const CLuventoBoxUrl parsed = CLuventoBoxUrl::Parse(repaired);
  if (parsed.password && *parsed.password != password_) {
    password_ = *parsed.password;
    url_.clear();  // new credentials: the change below starts a new session even for the same address
  }
  ChangeSessionText(url_, UrlWithoutPassword(repaired));
}

// Only the address part of the stored url is used, so credentials never go into the request line.
std::string CLuventoInstallation::RequestUrl() const { return CLuventoBoxUrl::Parse(url_).address; }

// A separate user name wins; without one, the user named in the url is used. A failed open gives
// null and a traffic-coloured line.
std::shared_ptr<CLuventoBoxSession> CLuventoInstallation::OpenSession() {
  const std::string userName = userName_.empty() ? CLuventoBoxUrl::Parse(url_).userName : userName_;
  std::shared_ptr<CLuventoBoxSession> session = CLuventoBoxSession::Open(RequestUrl(), userName, password_, host_->GetBoxSettings());
  if (!session)
    host_->AddLuventoMessage(
        StrPrintfV(LoadResourceString(IDS_BOX_INIT_FAILED).c_str(), UrlWithoutPassword(url_).c_str()),
        colours::kTraffic);
  return session;
}

// Equal text does nothing. While unconnected, only the field changes. While connected, a new
// session replaces the old one for requests starting from then on; if it cannot be opened, the
// installation disconnects.
void CLuventoInstallation::ChangeSessionText(std::string& field, std::string value) {
  if (field == value) return;
  field = std::move(value);
  if (!requests_) return;
  if (std::shared_ptr<CLuventoBoxSession> session = OpenSession()) {
    requests_->UseSession(std::move(session), RequestUrl());
    SetLastRequestFailed(false);  // a new box, or new credentials: nothing is known of it yet
  } else {
    Disconnect();  // never the old credentials to the new address
  }
}

// Already connected returns true at once. The queue, and so the completion capturing this, is
// owned by this installation and dies with it.
bool CLuventoInstallation::Connect() {
  if (requests_) return true;
  std::shared_ptr<CLuventoBoxSession> session = OpenSession();
  if (!session) return false;
  taken_.clear();  // another box, or the same after a while: nothing is known of it yet
  requests_ = std::make_unique<CLuventoBoxRequestQueue>(
      host_->GetBoxTransport(), std::move(session), RequestUrl(),
      [this](const CLuventoBoxResult& result, const CLuventoBoxRequest& request) {
        // Every completion is counted, whatever its outcome; CompletedRequests exposes the count.
        ++completed_;
        // Judge runs before lastRequestFailed_ changes, so inside Judge the flag still describes
        // the previous request.
        SetLastRequestFailed(!Judge(result, request));
        // The values carried are recorded as taken only when the box carried the request out, so
        // GetShownValue never shows a refused value.
        if (!lastRequestFailed_)
          for (const CLuventoBoxSentValue& sent : request.sent) taken_[sent.type] = sent.value;
        return !lastRequestFailed_;
      });
  NoteLinkChanged();
  return true;
}

// What the box took wins over the stored value; for a type with no data point the result is 0.
double CLuventoInstallation::GetShownValue(int type) const {
  if (auto it = taken_.find(type); it != taken_.end()) return it->second;
  const CLuventoDataPoint* point = GetDataPointByType(type);
  return point ? point->GetValue() : 0;
}

// A link change is noted only when a queue existed; resetting it drops waiting and running
// requests.
bool CLuventoInstallation::Disconnect() {
  if (requests_) NoteLinkChanged();
  requests_.reset();
  return true;
}

// Watchers are notified only on a real change, so a run of failures notes one change.
void CLuventoInstallation::SetLastRequestFailed(bool failed) {
  if (failed != lastRequestFailed_) NoteLinkChanged();
  lastRequestFailed_ = failed;
}

bool CLuventoInstallation::SendRequest(const std::string& query, Completion done) {
  CLuventoBoxRequest request;
  request.query = query;
  return Submit(std::move(request), std::move(done));
}

// The query is copied before the request moves into the queue, for the dropped-request line. A
// refusal by the queue gives that red line and false.
bool CLuventoInstallation::Submit(CLuventoBoxRequest request, Completion done, const std::string& answerKey) {
  if (!requests_) return false;
  const std::string query = request.query;
  if (requests_->Submit(std::move(request), std::move(done), answerKey)) return true;
  ReportRed(StrPrintfV(LoadResourceString(IDS_BOX_DROPPED).c_str(), UrlWithoutPassword(url_).c_str(), query.c_str()));
  return false;
}

// Every red text goes to the host, but only a text differing from the last one counts as a change
// of the red line.
void CLuventoInstallation::ReportRed(const std::string& text) {
  host_->AddLuventoMessage(text, colours::kError);
  if (text != lastRedLine_) NoteRedLineChanged();
  lastRedLine_ = text;
}

// Sent only while connected and idle, so a probe never queues behind real traffic. Its query is
// empty and it is not listed.
bool CLuventoInstallation::SendProbe() {
  if (!requests_ || !requests_->IsIdle()) return false;
  CLuventoBoxRequest request;
  request.listed = false;
  request.probe = true;
  return Submit(std::move(request), {});
}

bool CLuventoInstallation::Judge(const CLuventoBoxResult& result, const CLuventoBoxRequest& request) {
  const std::string& query = request.query;
  const std::string url = UrlWithoutPassword(url_);
  if (request.probe) {
    // Any answer but a refusal of the credentials shows the box there; only a change of
    // what is known is said.
    const bool reached = result.code == 0 ? result.httpStatus != 401 : result.code == 23;
    // Red only on the step from working to failing, so a box that stays unreachable is reported
    // once.
    if (!reached && !lastRequestFailed_)
      ReportRed(StrPrintfV(LoadResourceString(IDS_BOX_CHECK_FAILED).c_str(), url.c_str(),
                           result.code == 0 ? LoadResourceString(IDS_BOX_CREDENTIALS_REFUSED).c_str()
                                            : (LoadResourceString(IDS_BOX_NO_ANSWER) + result.error).c_str()));
    // A reached probe after a failure gives one normal-coloured line.
    if (reached && lastRequestFailed_)
      host_->AddLuventoMessage(StrPrintfV(LoadResourceString(IDS_BOX_REACHED_AGAIN).c_str(), url.c_str()),
                               colours::kNormal);
    return reached;
  }
  if (result.code == 0) {
    // The box carried the request out only when it said so: a 401 refused the credentials
    // (wherever they came from), a redirect (never followed) or an error status did not do
    // what was asked.
    if (result.httpStatus >= 300) {
      ReportRed(StrPrintfV(LoadResourceString(IDS_BOX_HTTP_STATUS).c_str(), url.c_str(), result.httpStatus));
      return false;
    }
    // Unlisted requests such as fade steps succeed silently.
    if (request.listed)
      host_->AddLuventoMessage(StrPrintfV(LoadResourceString(IDS_BOX_GET).c_str(), url.c_str(), query.c_str()),
                               colours::kTraffic);
    return true;
  }
  if (result.code == 23) return true;  // the reply body could not be taken: the box got the request
  // Any other nonzero code is a transport failure reported with its error text.
  ReportRed(StrPrintfV(LoadResourceString(IDS_BOX_FAILED).c_str(), url.c_str(), result.error.c_str()));
  return false;
}

// Parameter names come from the host's box settings. A group is sent only when every member may be
// written. Example: writing Green while Blue lacks the write right gives nothing, never a partial
// red/green/blue/white query.
std::optional<std::string> CLuventoInstallation::BuildParameterList(const CLuventoDataPoint& written) const {
  const CLuventoBoxSettings& names = host_->GetBoxSettings();
  auto point = [this](int type) { return GetDataPointByType(type); };
  auto writable = [&](std::initializer_list<int> types) {
    for (int t : types)
      if (!point(t)->CanWrite()) return false;
    return true;
  };
  // The two sequence quantities fall to the default and give no query.
  switch (written.GetLuventoType()) {
    case LuventoTypeRed:
    case LuventoTypeGreen:
    case LuventoTypeBlue:
    case LuventoTypeWhite:
      if (!writable({1, 2, 3, 4})) return std::nullopt;
      return Parameter(names.cmdR, point(1)->GetValue()) + "&" + Parameter(names.cmdG, point(2)->GetValue()) + "&" +
             Parameter(names.cmdB, point(3)->GetValue()) + "&" + Parameter(names.cmdW, point(4)->GetValue());
    case LuventoTypeX:
    case LuventoTypeY:
      if (!writable({8, 9})) return std::nullopt;
      return Parameter(names.cmdX, point(8)->GetValue()) + "&" + Parameter(names.cmdY, point(9)->GetValue());
    case LuventoTypeColorTemperature:
    case LuventoTypeAcv:
    case LuventoTypeLightness:
    case LuventoTypeExt: {
      if (!written.CanWrite()) return std::nullopt;
      const std::string& name = written.GetLuventoType() == LuventoTypeColorTemperature ? names.cmdTK
                                : written.GetLuventoType() == LuventoTypeAcv            ? names.cmdACV
                                : written.GetLuventoType() == LuventoTypeLightness      ? names.cmdL
                                                                                        : names.cmdExt;
      return Parameter(name, written.GetValue());
    }
    default:
      return std::nullopt;
  }
}

// Unless all rooms are addressed, the room goes first, e.g. room 3 gives "Room=3&" followed by the
// parameters.
std::optional<std::string> CLuventoInstallation::BuildQuery(const CLuventoDataPoint& written) const {
  std::optional<std::string> parameters = BuildParameterList(written);
  if (!parameters || allRooms_) return parameters;
  return "Room=" + std::to_string(room_) + "&" + *parameters;
}

// Only red, green, blue, white, colour temperature, X and Y change the last colour type; other
// writes leave it as it was.
void CLuventoInstallation::NoteColourType(int type) {
  switch (type) {
    case LuventoTypeRed: case LuventoTypeGreen: case LuventoTypeBlue: case LuventoTypeWhite:
    case LuventoTypeColorTemperature: case LuventoTypeX: case LuventoTypeY:
      lastColourType_ = type;
      break;
    default:
      break;
  }
}

// The colour note and the fade watch run before the connection check, so a write made while
// disconnected still ends a fade.
bool CLuventoInstallation::SendDataPoint(const GUID& dataPointGid, Completion done, const std::string& answerer) {
  CLuventoDataPoint* written = FindDataPoint(dataPointGid);
  if (!written) return false;
  // The value is stored whether or not the box hears of it now.
  NoteColourType(written->GetLuventoType());
  // A newer write ends a fade of the same quantities where it stands (a start or stop of
  // a sequence ends every quantity's); the watch may take itself away here.
  if (fadeWatch_) fadeWatch_->WriteArrived(*this, written->GetLuventoType());
  if (!requests_) return false;
  // The sequence switch never becomes a box request. Value 0 stops the sequence and always counts
  // as done; any other value starts the sequence named by the sequence-name point, and done runs
  // only on success.
  if (written->GetLuventoType() == LuventoTypeStartSequence) {
    const CLuventoDataPoint* name = GetDataPointByType(LuventoTypeSequenceName);
    // Both start and stop need write access to the sequence-name point.
    if (!name->CanWrite()) return false;
    const bool ok = written->GetValue() == 0 ? (host_->StopSequence(gid_), true)
                                             : host_->StartSequence(name->GetValueText(), gid_);
    if (ok && done) done(true, {});
    return ok;
  }
  // The answer key joins the answerer and the data point GID, so a newer write replaces a waiting
  // completion only for the same answerer and point.
  return SendWritten(*written, std::move(done), answerer + dataPointGid.ToRegistryString(), true);
}

// Sends the group with the values held now. It skips the fade watch and always uses the answer key
// "fade".
bool CLuventoInstallation::SendFadeStep(int type, Completion done, bool listed) {
  const CLuventoDataPoint* written = GetDataPointByType(type);
  if (!written || !requests_) return false;
  NoteColourType(type);
  return SendWritten(*written, std::move(done), "fade", listed);
}

// Builds the query, tags the request with its group number, and snapshots each group member's
// value; on success the completion copies this snapshot into taken_.
bool CLuventoInstallation::SendWritten(const CLuventoDataPoint& written, Completion done, const std::string& answerKey,
                                       bool listed) {
  std::optional<std::string> query = BuildQuery(written);
  if (!query) return false;
  CLuventoBoxRequest request;
  request.group = LuventoParameterGroup(written.GetLuventoType());
  request.query = std::move(*query);
  request.listed = listed;
  for (int type : LuventoGroupTypes(written.GetLuventoType()))
    request.sent.push_back({type, GetDataPointByType(type)->GetValue()});
  return Submit(std::move(request), std::move(done), answerKey);
}
