/*
 * Keeps the control page's picture of one project and turns each change into an event for the open
 * pages. Replace rebuilds the installation list and its two lookup maps under the mutex, carrying
 * each known installation's availability and last red line over by GUID. Apply, SetAvailability
 * and SetSequences change that state and return the JSON events to broadcast. Each change calls
 * Changed, which drops the cached whole-project document, and clears the changed installation's
 * cached JSON, so the next Snapshot encodes only those installations again.
 */
#include "web/KelWebProjectView.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "model/InstallationColour.h"
#include "model/LuventoDataPoint.h"
#include "suite/IKelAPacketValue.h"
#include "suite/SuiteIds.h"

namespace {

using nlohmann::json;

// Bools become 1 or 0, not JSON true/false, and any type not listed, an interface for one, becomes
// null.
json ToJson(const Variant& v) {
  switch (v.GetType()) {
    case Variant::Type::Int32: return v.Int32();
    case Variant::Type::Double: return v.Double();
    case Variant::Type::Bool: return v.Bool() ? 1 : 0;
    case Variant::Type::Text: return v.Text();
    default: return nullptr;
  }
}

// Text and every unlisted type count as 0, so a lightness that arrives as text never raises
// lastLevel.
double Number(const Variant& v) {
  switch (v.GetType()) {
    case Variant::Type::Int32: return v.Int32();
    case Variant::Type::Double: return v.Double();
    case Variant::Type::Bool: return v.Bool() ? 1 : 0;
    default: return 0;
  }
}

// Texts from project files and boxes are repaired UTF-8 already; anything else is
// replaced rather than failing the whole document.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The range test assumes every LuventoType from Red through ColorTemperature is a colour type; X
// and Y lie outside that range and are tested on their own.
bool IsColourType(std::int32_t type) {
  return (type >= LuventoTypeRed && type <= LuventoTypeColorTemperature) || type == LuventoTypeX ||
         type == LuventoTypeY;
}

}  // namespace

// The last return is reached only for a value outside the three enumerators.
const char* KelWebAvailabilityName(KelWebAvailability availability) {
  switch (availability) {
    case KelWebAvailability::Online: return "online";
    case KelWebAvailability::NotAnswering: return "not answering";
    case KelWebAvailability::NotConnected: return "not connected";
  }
  return "not connected";
}

CKelWebProjectView::CKelWebProjectView(const GUID& project, std::vector<CKelWebInstallation> installations)
    : project_(project) {
  // Going through Replace builds the indexes the same way as a later change; with no earlier list,
  // every installation starts NotConnected.
  Replace(std::move(installations));
}

void CKelWebProjectView::Replace(std::vector<CKelWebInstallation> installations) {
  std::lock_guard lock(mutex_);
  // The old list and its GUID index are moved out first, because state is carried over by GUID
  // while positions may differ in the new list.
  std::vector<Installation> before = std::move(installations_);
  const std::map<GUID, std::size_t> beforeIndex = std::move(byInstallation_);
  installations_.clear();
  index_.clear();
  byInstallation_.clear();
  for (auto& description : installations) {
    Installation inst;
    // For example, an installation at position 3 before and 0 now takes its availability and red
    // line from before[3]; one that is new keeps the defaults.
    if (auto was = beforeIndex.find(description.gid); was != beforeIndex.end()) {
      inst.availability = before[was->second].availability;
      inst.lastRedLine = std::move(before[was->second].lastRedLine);
    }
    inst.description = std::move(description);
    // A lightness above 0 replaces lastLevel; 0 leaves the described level alone, so a light that
    // is off still has a level to come back on at.
    for (const CKelWebDataPoint& p : inst.description.dataPoints)
      if (p.type == LuventoTypeLightness && Number(p.value) > 0) inst.description.lastLevel = Number(p.value);
    // Each data point GUID maps to (installation position, point position); if a GUID occurs
    // twice, the later one wins.
    for (std::size_t d = 0; d < inst.description.dataPoints.size(); ++d)
      index_[inst.description.dataPoints[d].gid] = {installations_.size(), d};
    byInstallation_[inst.description.gid] = installations_.size();
    installations_.push_back(std::move(inst));
  }
  // The new Installation entries have empty JSON caches, so the next Snapshot encodes all of them.
  Changed();
}

// Each channel is the first data point of that type, or 0 if there is none. lastColourType picks
// the model: temperature, x/y for either X or Y, and the RGBW channels for any other type,
// including the starting 0.
std::string CKelWebProjectView::Swatch(const Installation& inst) const {
  auto value = [&](std::int32_t type) {
    for (const auto& p : inst.description.dataPoints)
      if (p.type == type) return Number(p.value);
    return 0.0;
  };
  const double lightness = value(LuventoTypeLightness);
  InstallationColour c;
  switch (inst.description.lastColourType) {
    case LuventoTypeColorTemperature:
      c = ColourOfTemperature(value(LuventoTypeColorTemperature), lightness);
      break;
    case LuventoTypeX:
    case LuventoTypeY:
      c = ColourOfXy(value(LuventoTypeX), value(LuventoTypeY), lightness);
      break;
    default:
      c = ColourOfChannels(value(LuventoTypeRed), value(LuventoTypeGreen), value(LuventoTypeBlue),
                           value(LuventoTypeWhite), lightness);
  }
  // Eight bytes hold '#', six hex digits and the terminator.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// Encodes every data point with its current value through ToJson, together with the availability,
// the red line and the swatch, which is what Snapshot caches per installation.
std::string CKelWebProjectView::InstallationJson(const Installation& inst) const {
  json points = json::array();
  for (const auto& p : inst.description.dataPoints)
    points.push_back({{"gid", p.gid.ToString36()},
                      {"type", p.type},
                      {"name", p.name},
                      {"min", p.minimum},
                      {"max", p.maximum},
                      {"writable", p.writable},
                      {"value", ToJson(p.value)}});
  return Dump({{"gid", inst.description.gid.ToString36()},
               {"name", inst.description.name},
               {"lastLevel", inst.description.lastLevel},
               {"availability", KelWebAvailabilityName(inst.availability)},
               {"lastError", inst.lastRedLine},
               {"lastErrorPast", LastErrorIsPast(inst)},
               {"swatch", Swatch(inst)},
               {"dataPoints", points}});
}

// While nothing has changed, every caller gets the same shared string; otherwise the document is
// built from the fixed head, each installation's cached JSON and the closing brackets. A page that
// still holds an older pointer keeps its copy.
std::shared_ptr<const std::string> CKelWebProjectView::Snapshot() const {
  std::lock_guard lock(mutex_);
  if (snapshot_) return snapshot_;
  std::string text = "{\"project\":\"" + project_.ToString36() + "\",\"connection\":" + std::to_string(connection_) +
                     ",\"sequences\":" + Dump(sequences_) + ",\"installations\":[";
  for (std::size_t i = 0; i < installations_.size(); ++i) {
    const Installation& inst = installations_[i];
    // json is mutable, so this const method can fill the cache under the lock.
    if (inst.json.empty()) inst.json = InstallationJson(inst);
    if (i) text += ',';
    text += inst.json;
  }
  text += "]}";
  snapshot_ = std::make_shared<const std::string>(std::move(text));
  // Counts rebuilds only; calls answered from the cache leave it alone.
  ++snapshotsMade_;
  return snapshot_;
}

std::uint64_t CKelWebProjectView::SnapshotsMade() const {
  std::lock_guard lock(mutex_);
  return snapshotsMade_;
}

std::vector<CKelWebEvent> CKelWebProjectView::Apply(IKelAPacket* packet) {
  std::vector<CKelWebEvent> events;
  if (!packet) return events;
  std::int16_t kind = 0;
  // The kind is read before the lock is taken; only the view's own state needs it.
  packet->get_Kind(&kind);
  std::lock_guard lock(mutex_);
  // A status event only sets the connection code, which goes into the next snapshot, and yields
  // one "connection" event.
  if (kind == suite::kStatusEvent) {
    std::int32_t code = 0;
    packet->get_Code(&code);
    connection_ = code;
    Changed();
    events.push_back({"connection", Dump({{"connection", code}})});
    return events;
  }
  if (kind != suite::kDataPoint) return events;
  GUID gid;
  // A report whose GUID cannot be read, or that names no data point of this project, gives no
  // events.
  if (FAILED(packet->get_DataPoint(&gid))) return events;
  auto found = index_.find(gid);
  if (found == index_.end()) return events;
  Variant carried;
  packet->get_Value(&carried);
  ComPtr<IKelAPacketValue> value;
  // The value must come as an IKelAPacketValue interface inside the variant; any other carried
  // type is ignored.
  if (carried.GetType() != Variant::Type::Interface || !carried.Interface() || FAILED(carried.Interface().As(value)))
    return events;
  Variant v;
  value->get_Value(&v);
  FileTime sent = 0;
  packet->get_Time(&sent);
  // When the program sent it (ms since 1970): how late a page is.
  const std::int64_t sentMs =
      sent > filetime::kUnixEpoch ? (sent - filetime::kUnixEpoch) / filetime::kPerMillisecond : 0;
  const auto [sender, pointIndex] = found->second;
  // The type is kept because other installations on the box take the value by type, not by GUID.
  const std::int32_t type = installations_[sender].description.dataPoints[pointIndex].type;
  events.push_back(TakeValue(installations_[sender], pointIndex, v, sentMs));
  // For example, a lightness report for an installation on a box shared by two others can give
  // three "value" events, one per installation, each with its own swatch.
  for (std::size_t other : SharingTheBox(sender)) {
    auto& points = installations_[other].description.dataPoints;
    for (std::size_t d = 0; d < points.size(); ++d)
      if (points[d].type == type) events.push_back(TakeValue(installations_[other], d, v, sentMs));
  }
  return events;
}

// Stores the value, then updates lastColourType and lastLevel, clears the installation's cached
// JSON and drops the snapshot, so the swatch in the event already reflects the new value.
CKelWebEvent CKelWebProjectView::TakeValue(Installation& inst, std::size_t pointIndex, const Variant& v,
                                           std::int64_t sentMs) {
  CKelWebDataPoint& point = inst.description.dataPoints[pointIndex];
  point.value = v;
  // A temperature written after RGB values switches Swatch to ColourOfTemperature until another
  // colour type arrives.
  if (IsColourType(point.type)) inst.description.lastColourType = point.type;
  if (point.type == LuventoTypeLightness && Number(v) > 0) inst.description.lastLevel = Number(v);
  inst.json.clear();
  Changed();
  // Sent to every page: only what a page cannot know already
  // (the data point names its installation).
  return {
      "value",
      Dump({{"dataPoint", point.gid.ToString36()}, {"value", ToJson(v)}, {"swatch", Swatch(inst)}, {"sent", sentMs}})};
}

// An empty box address shares with nobody. From an all-rooms installation, every other
// installation on the box is reached; from room 2, only the installations for room 2 that are not
// all-rooms, never room 3 or an all-rooms one.
std::vector<std::size_t> CKelWebProjectView::SharingTheBox(std::size_t sender) const {
  std::vector<std::size_t> out;
  const CKelWebInstallation& from = installations_[sender].description;
  if (from.boxAddress.empty()) return out;
  for (std::size_t i = 0; i < installations_.size(); ++i) {
    const CKelWebInstallation& to = installations_[i].description;
    // A write for one room leaves the box's other rooms, and one sent for all rooms of the
    // box only, as it was, to an installation that covers them all.
    if (i != sender && to.boxAddress == from.boxAddress && (from.allRooms || (!to.allRooms && to.room == from.room)))
      out.push_back(i);
  }
  return out;
}

// A box answering again: its last red line is a thing of the past, not its state.
bool CKelWebProjectView::LastErrorIsPast(const Installation& installation) {
  // True only for an online box with a recorded line; an offline box or an empty line gives false.
  return installation.availability == KelWebAvailability::Online && !installation.lastRedLine.empty();
}

std::optional<CKelWebEvent> CKelWebProjectView::SetAvailability(const GUID& installation,
                                                                 KelWebAvailability availability,
                                                                 const std::string& lastRedLine) {
  std::lock_guard lock(mutex_);
  auto found = byInstallation_.find(installation);
  if (found == byInstallation_.end()) return std::nullopt;
  Installation& inst = installations_[found->second];
  // An identical report gives no event, so repeated status from the program does not flood the
  // pages.
  if (inst.availability == availability && inst.lastRedLine == lastRedLine) return std::nullopt;
  inst.availability = availability;
  inst.lastRedLine = lastRedLine;
  inst.json.clear();
  Changed();
  return CKelWebEvent{"availability", Dump({{"installation", installation.ToString36()},
                                            {"availability", KelWebAvailabilityName(availability)},
                                            {"lastError", lastRedLine},
                                            {"lastErrorPast", LastErrorIsPast(inst)}})};
}

std::optional<CKelWebEvent> CKelWebProjectView::SetSequences(std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  // The lists are compared element by element, order included; a reordered list counts as a
  // change.
  if (names == sequences_) return std::nullopt;
  sequences_ = std::move(names);
  Changed();
  return CKelWebEvent{"sequences", Dump({{"sequences", sequences_}})};
}

std::optional<CKelWebWriteTarget> CKelWebProjectView::WriteTarget(const GUID& dataPoint) const {
  std::lock_guard lock(mutex_);
  auto found = index_.find(dataPoint);
  if (found == index_.end()) return std::nullopt;
  const Installation& inst = installations_[found->second.first];
  const CKelWebDataPoint& point = inst.description.dataPoints[found->second.second];
  // The names are copied, so the caller holds no reference into the view after the lock is
  // released.
  return CKelWebWriteTarget{inst.description.name, point.name, point.type, point.writable};
}
