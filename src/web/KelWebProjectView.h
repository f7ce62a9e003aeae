#pragma once
// What the control page shows of the open project: each installation with its data
// points, their current values, whether its box answers, its last red line, and the
// sequences that can be started. Kept current from the packets the program sends and
// from what the program tells of its boxes; each change gives the event every open page
// receives. Safe to use from several threads.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Guid.h"
#include "platform/Variant.h"
#include "suite/IKelAPacket.h"

struct CKelWebDataPoint {
  GUID gid;
  std::int32_t type = 0;  // LuventoType
  std::string name;
  double minimum = 0;
  double maximum = 0;
  bool writable = false;
  Variant value;  // a number, or text for the sequence name
};

struct CKelWebInstallation {
  GUID gid;
  std::string name;
  std::vector<CKelWebDataPoint> dataPoints;
  std::int32_t lastColourType = 0;  // which kind of colour value came last (LuventoType)
  // The lightness the page's switch turns the light back on at: its last one above 0
  // (the view takes the lightness itself when it is on).
  double lastLevel = 100;
  // The box's address (installations sharing it share a box) and the room it is sent for.
  std::string boxAddress{};
  std::uint32_t room = 0;
  bool allRooms = false;
};

enum class KelWebAvailability { Online, NotAnswering, NotConnected };

// One message for the open pages: an event name and its JSON data.
struct CKelWebEvent {
  std::string name;
  std::string data;
};

// A data point a write may go to, as the page names it.
struct CKelWebWriteTarget {
  std::string installation;
  std::string dataPoint;
  std::int32_t type = 0;
  bool writable = false;
};

class CKelWebProjectView {
 public:
  CKelWebProjectView(const GUID& project, std::vector<CKelWebInstallation> installations);

  // The project's installations changed (added, removed, their data points renumbered):
  // from now on these; one that was there keeps its availability and last red line, a new
  // one is "not connected" until the program tells otherwise.
  void Replace(std::vector<CKelWebInstallation> installations);
  // The whole project as one JSON document, for a page that (re)connects. Made once per
  // change and shared by every page that asks before the next one: of an installation
  // only what changed is encoded again.
  std::shared_ptr<const std::string> Snapshot() const;
  // How many times the whole document was made so far.
  std::uint64_t SnapshotsMade() const;
  // The events a packet of the program brings: a value report ("value", with the
  // installation's new swatch) or the project's connection ("connection").
  // A report for an installation whose box other installations share, for all rooms or
  // for the room they have, shows on theirs too: the box now holds it for them.
  std::vector<CKelWebEvent> Apply(IKelAPacket* packet);
  // An installation's box: answering or not, and its last red line.
  std::optional<CKelWebEvent> SetAvailability(const GUID& installation, KelWebAvailability availability,
                                              const std::string& lastRedLine);
  std::optional<CKelWebEvent> SetSequences(std::vector<std::string> names);
  std::optional<CKelWebWriteTarget> WriteTarget(const GUID& dataPoint) const;

 private:
  struct Installation {
    CKelWebInstallation description;
    KelWebAvailability availability = KelWebAvailability::NotConnected;
    std::string lastRedLine;
    mutable std::string json;  // as it goes into the snapshot; empty after a change
  };

  std::string Swatch(const Installation& installation) const;
  std::string InstallationJson(const Installation& installation) const;
  static bool LastErrorIsPast(const Installation& installation);
  // Takes a reported value into the installation; the event that tells the pages.
  CKelWebEvent TakeValue(Installation& installation, std::size_t point, const Variant& value, std::int64_t sentMs);
  // The installations whose box shows what was just sent for `sender` (without it).
  std::vector<std::size_t> SharingTheBox(std::size_t sender) const;
  void Changed() { snapshot_.reset(); }

  GUID project_;
  mutable std::mutex mutex_;
  std::vector<Installation> installations_;
  // Data point to (installation index, data point index).
  std::map<GUID, std::pair<std::size_t, std::size_t>> index_;
  std::map<GUID, std::size_t> byInstallation_;  // installation to its index
  std::vector<std::string> sequences_;
  std::int32_t connection_ = 2;
  mutable std::shared_ptr<const std::string> snapshot_;  // null after a change
  mutable std::uint64_t snapshotsMade_ = 0;
};

const char* KelWebAvailabilityName(KelWebAvailability availability);
