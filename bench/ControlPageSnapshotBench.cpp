// The whole project the control page's pages get when they (re)connect, at 1,000 and
// 10,000 installations: made once per change and shared by every page. In one run:
//  1. the first snapshot (every installation encoded);
//  2. 500 pages asking after a change of installations: how many snapshots are made (goal: 1)
//     and the time for all of them;
//  3. 100 installations stepping, then one snapshot: only they are encoded again;
// each beside its floor, a copy of a document of the same size (what handing it to a page
// costs at the least).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "model/LuventoDataPoint.h"
#include "suite/KelAPacket.h"
#include "suite/KelAPacketValue.h"
#include "suite/SuiteIds.h"
#include "web/KelWebProjectView.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<CKelWebInstallation> Building(int count) {
  std::vector<CKelWebInstallation> out;
  const std::pair<int, const char*> types[] = {{LuventoTypeRed, "Red"},
                                               {LuventoTypeGreen, "Green"},
                                               {LuventoTypeBlue, "Blue"},
                                               {LuventoTypeWhite, "White"},
                                               {LuventoTypeColorTemperature, "Colour temperature"},
                                               {LuventoTypeLightness, "Lightness"},
                                               {LuventoTypeStartSequence, "Start sequence"},
                                               {LuventoTypeSequenceName, "Sequence"}};
  for (int i = 0; i < count; ++i) {
    CKelWebInstallation inst{CoCreateGuid(), "Room " + std::to_string(i), {}};
    inst.boxAddress = "http://10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + "/";
    for (auto [type, name] : types)
      inst.dataPoints.push_back(
          {CoCreateGuid(), type, name, 0, type == LuventoTypeColorTemperature ? 6500.0 : 100.0, true,
           type == LuventoTypeSequenceName ? Variant(std::string("ColourWheel")) : Variant(50.0)});
    out.push_back(std::move(inst));
  }
  return out;
}

void Report(CKelWebProjectView& view, const GUID& point, double value) {
  auto v = MakeCom<CKelAPacketValue>();
  v->put_Value(Variant(value));
  auto p = MakeCom<CKelAPacket>();
  p->put_Kind(suite::kDataPoint);
  p->put_Code(1);
  p->put_DataPoint(point);
  p->put_Value(Variant(ComPtr<IUnknown>(static_cast<IKelAPacketValue*>(v.Get()))));
  view.Apply(p.Get());
}

// The least a page's document costs: one copy of that many bytes.
double CopyFloorMs(std::size_t bytes, int copies) {
  const std::string text(bytes, 'x');
  const auto start = Clock::now();
  volatile char seen = 0;  // keeps the copies from being left out
  for (int i = 0; i < copies; ++i) {
    const std::string copy = text;
    seen = copy[static_cast<std::size_t>(i) % bytes];
  }
  (void)seen;
  return MsSince(start);
}

}  // namespace

int main() {
  constexpr int kPages = 500;
  constexpr int kStepping = 100;
  for (int count : {1000, 10000}) {
    const auto installations = Building(count);
    CKelWebProjectView view(CoCreateGuid(), installations);
    auto start = Clock::now();
    const std::size_t bytes = view.Snapshot()->size();
    const double first = MsSince(start);

    view.Replace(installations);
    const std::uint64_t before = view.SnapshotsMade();
    start = Clock::now();
    std::size_t handed = 0;
    for (int page = 0; page < kPages; ++page) handed += view.Snapshot()->size();
    const double pages = MsSince(start);
    const std::uint64_t made = view.SnapshotsMade() - before;

    for (int i = 0; i < kStepping; ++i) Report(view, installations[static_cast<std::size_t>(i)].dataPoints[5].gid, i);
    start = Clock::now();
    view.Snapshot();
    const double stepped = MsSince(start);

    const double floor = CopyFloorMs(bytes, 1);
    std::printf(
        "%d installations: snapshot %.1f MB; first %.1f ms; %d pages after a change of installations: %llu made "
        "(goal: 1), %.1f ms for all (%zu MB handed out); after %d installations stepped: %.1f ms; floor: one copy "
        "%.2f ms\n",
        count, static_cast<double>(bytes) / 1e6, first, kPages, static_cast<unsigned long long>(made), pages,
        handed / 1000000, kStepping, stepped, floor);
    if (made != 1) return 1;
  }
  return 0;
}
