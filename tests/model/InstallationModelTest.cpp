#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/InstallationColour.h"
#include "model/ItLuventoInst.h"
#include "model/LuventoInstallationMgr.h"

namespace {

TEST(DataPoint, StoresValuesByItsKind) {
  struct Case {
    int type;
    double given;
    double held;
  };
  const Case cases[] = {
      {LuventoTypeExt, 0.5, 1.0},
      {LuventoTypeExt, -1, 1.0},
      {LuventoTypeExt, 1e9, 1.0},
      {LuventoTypeExt, std::nan(""), 1.0},
      {LuventoTypeExt, 0, 0.0},
      {LuventoTypeStartSequence, 3, 1.0},
      {LuventoTypeColorTemperature, 1500, 2000},
      {LuventoTypeColorTemperature, 12000, 10000},
      {LuventoTypeColorTemperature, 4000, 4000},
      {LuventoTypeX, 100, 150},
      {LuventoTypeX, 900, 700},
      {LuventoTypeRed, -5, 0},
      {LuventoTypeRed, 49.6, 49.6},
      {LuventoTypeRed, std::numeric_limits<double>::infinity(), 100},
  };
  for (const Case& c : cases) {
    CLuventoInstallation inst;
    CLuventoDataPoint* dp = inst.GetDataPointByType(c.type);
    dp->SetValue(c.given);
    EXPECT_EQ(dp->GetValue(), c.held) << "type " << c.type << " given " << c.given;
  }
}

TEST(DataPoint, NanLeavesAnAnalogValueUnchanged) {
  CLuventoInstallation inst;
  CLuventoDataPoint* red = inst.GetDataPointByType(LuventoTypeRed);
  red->SetValue(42);
  red->SetValue(std::nan(""));
  EXPECT_EQ(red->GetValue(), 42);
}

TEST(DataPoint, BoundsDoNotMoveTheValue) {
  CLuventoDataPoint dp;
  dp.SetValue(80);
  dp.SetMaximum(50);
  EXPECT_EQ(dp.GetValue(), 80);
  dp.SetValue(60);
  EXPECT_EQ(dp.GetValue(), 50);
}

TEST(DataPoint, ValueText) {
  CLuventoInstallation inst;
  CLuventoDataPoint* name = inst.GetDataPointByType(LuventoTypeSequenceName);
  name->SetStringValue("rainbow.txt");
  EXPECT_EQ(name->GetValueText(), "rainbow.txt");
  EXPECT_EQ(name->GetValue(), 0.0);
  CLuventoDataPoint* red = inst.GetDataPointByType(LuventoTypeRed);
  red->SetValue(49.6);
  EXPECT_EQ(red->GetValueText(), "50");
}

TEST(DataPoint, ConstructedAlone) {
  CLuventoDataPoint a, b;
  EXPECT_EQ(a.GetLuventoType(), LuventoTypeNone);
  EXPECT_EQ(a.GetKind(), DataPointKindAnalog);
  EXPECT_EQ(a.GetUnit(), "%");
  EXPECT_EQ(a.GetAccess(), AccessWrite);
  EXPECT_EQ(a.GetMaximum(), 100.0);
  EXPECT_FALSE(a.GetGid().IsNull());
  EXPECT_NE(a.GetGid(), b.GetGid());
  EXPECT_NE(a.GetTimeStamp(), 0u);
}

TEST(Installation, TwelveDataPointsInBothOrders) {
  struct Row {
    int index;
    int type;
    const char* name;
    int kind;
    double minimum, maximum;
    const char* unit;
  };
  const Row rows[] = {
      {0, 1, "Red", DataPointKindAnalog, 0, 100, "%"},
      {1, 2, "Green", DataPointKindAnalog, 0, 100, "%"},
      {2, 3, "Blue", DataPointKindAnalog, 0, 100, "%"},
      {3, 4, "White", DataPointKindAnalog, 0, 100, "%"},
      {4, 5, "Color temperature", DataPointKindAnalog, 2000, 10000, "Kelvin"},
      {5, 6, "ACV", DataPointKindAnalog, 0, 100, "%"},
      {6, 7, "Lightness", DataPointKindAnalog, 0, 100, "%"},
      {7, 8, "X", DataPointKindAnalog, 150, 700, "\u2030"},
      {8, 9, "Y", DataPointKindAnalog, 150, 700, "\u2030"},
      {9, 12, "Ext", DataPointKindBinary, 0, 1, ""},
      {10, 10, "Start sequence", DataPointKindBinary, 0, 1, ""},
      {11, 11, "Sequence name", DataPointKindString, 0, 0, ""},
  };
  CLuventoInstallation inst;
  EXPECT_EQ(inst.GetDataPointCount(), 12);
  for (const Row& r : rows) {
    CLuventoDataPoint* dp = inst.GetDataPointAt(r.index);
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(dp, inst.GetDataPointByType(r.type)) << r.name;
    EXPECT_EQ(dp->GetLuventoType(), r.type);
    EXPECT_EQ(dp->GetName(), r.name);
    EXPECT_EQ(dp->GetKind(), r.kind) << r.name;
    EXPECT_EQ(dp->GetMinimum(), r.minimum) << r.name;
    EXPECT_EQ(dp->GetMaximum(), r.maximum) << r.name;
    EXPECT_EQ(dp->GetUnit(), r.unit) << r.name;
    EXPECT_EQ(dp->GetAccess(), AccessWrite);
    EXPECT_EQ(dp->GetValue(), r.minimum) << r.name;
    EXPECT_EQ(inst.FindDataPoint(dp->GetGid()), dp);
  }
  EXPECT_EQ(inst.GetDataPointAt(7)->GetDescription(), "x-coordinate in the color triangle as \u2030 [150...700]");
  EXPECT_EQ(inst.GetDataPointAt(9)->GetDescription(), "Start additional functions in server");
  for (int bad : {-1, 12})
    EXPECT_EQ(inst.GetDataPointAt(bad), nullptr) << bad;
  for (int bad : {0, 13, -1})
    EXPECT_EQ(inst.GetDataPointByType(bad), nullptr) << bad;
  EXPECT_EQ(inst.FindDataPoint(GUID{}), nullptr);
}

TEST(Installation, RoomsAboveFifteenBecomeRoomZero) {
  CLuventoInstallation inst;
  for (auto [given, held] : {std::pair{15u, 15u}, {16u, 0u}, {0u, 0u}, {4000000000u, 0u}}) {
    inst.SetRoom(given);
    EXPECT_EQ(inst.GetRoom(), held) << given;
  }
}

TEST(InstallationMgr, EmptyManager) {
  CLuventoInstallationMgr mgr;
  EXPECT_EQ(mgr.Find(CoCreateGuid()), nullptr);
  EXPECT_FALSE(mgr.Remove(CoCreateGuid()));
  EXPECT_FALSE(mgr.ConnectAll());
  EXPECT_FALSE(mgr.AreAllConnected());
  EXPECT_TRUE(mgr.DisconnectAll());
  CItLuventoInst it(mgr);
  EXPECT_EQ(it.Current(), nullptr);
  EXPECT_EQ(it.Next(), nullptr);
}

TEST(InstallationMgr, IteratesInInsertionOrderAndRemovesByGuid) {
  CLuventoInstallationMgr mgr;
  CLuventoInstallation* a = mgr.AddNew();
  CLuventoInstallation* b = mgr.AddNew();
  CLuventoInstallation* c = mgr.AddNew();
  std::vector<CLuventoInstallation*> walked;
  CItLuventoInst it(mgr);
  for (CLuventoInstallation* p = it.Current(); p; p = it.Next()) walked.push_back(p);
  EXPECT_EQ(walked, (std::vector{a, b, c}));
  EXPECT_EQ(it.Next(), nullptr);

  GUID middle = b->GetGid();
  EXPECT_TRUE(mgr.Remove(middle));
  EXPECT_EQ(mgr.Find(middle), nullptr);
  EXPECT_FALSE(mgr.Remove(middle));
  CItLuventoInst again(mgr);
  EXPECT_EQ(again.Current(), a);
  EXPECT_EQ(again.Next(), c);
  EXPECT_EQ(again.Next(), nullptr);
}

TEST(InstallationMgr, FirstOfDuplicateGuidsWins) {
  CLuventoInstallationMgr mgr;
  CLuventoInstallation* first = mgr.AddNew();
  CLuventoInstallation* second = mgr.AddNew();
  const GUID shared = first->GetGid();
  second->SetGid(shared);
  EXPECT_EQ(mgr.Find(shared), first);
  EXPECT_TRUE(mgr.Remove(shared));
  EXPECT_EQ(mgr.Find(shared), second);
}

// Installations and data points are found by GUID through an index; GUIDs given after
// the installation was added (as the project file's reader gives them) are found too.
TEST(InstallationMgr, FindsByGuidsGivenAfterAdding) {
  CLuventoInstallationMgr mgr;
  CLuventoInstallation* a = mgr.AddNew();
  const GUID before = a->GetGid();
  ASSERT_EQ(mgr.Find(before), a);  // indexed now
  CLuventoInstallation* b = mgr.AddNew();
  EXPECT_EQ(mgr.Find(b->GetGid()), b) << "added after the index was built";

  const GUID renamed = CoCreateGuid(), point = CoCreateGuid();
  a->SetGid(renamed);
  a->GetDataPointByType(LuventoTypeAcv)->SetGid(point);
  EXPECT_EQ(mgr.Find(before), nullptr);
  EXPECT_EQ(mgr.Find(renamed), a);
  const auto found = mgr.FindDataPoint(point);
  EXPECT_EQ(found.installation, a);
  EXPECT_EQ(found.dataPoint, a->GetDataPointByType(LuventoTypeAcv));
  EXPECT_EQ(mgr.FindDataPoint(b->GetDataPointAt(3)->GetGid()).installation, b);
  EXPECT_EQ(mgr.FindDataPoint(CoCreateGuid()).dataPoint, nullptr);

  EXPECT_TRUE(mgr.Remove(renamed));
  EXPECT_EQ(mgr.FindDataPoint(point).dataPoint, nullptr);
  EXPECT_EQ(mgr.Find(b->GetGid()), b);
  mgr.RemoveAll();
  EXPECT_EQ(mgr.Find(GUID_NULL), nullptr);
}

TEST(InstallationMgr, ConnectionsOfAll) {
  CLuventoInstallationMgr mgr;
  mgr.AddNew()->SetUrl("http://127.0.0.1:1/box");
  mgr.AddNew()->SetUrl("http://127.0.0.1:1/box");
  EXPECT_FALSE(mgr.AreAllConnected());
  mgr.GetAt(0)->Connect();
  EXPECT_FALSE(mgr.AreAllConnected());
  EXPECT_TRUE(mgr.ConnectAll());  // opening a session sends nothing yet
  EXPECT_TRUE(mgr.AreAllConnected());
  EXPECT_TRUE(mgr.DisconnectAll());
  EXPECT_FALSE(mgr.GetAt(0)->IsConnected());
  EXPECT_FALSE(mgr.GetAt(1)->IsConnected());
  mgr.RemoveAll();
  EXPECT_EQ(mgr.GetCount(), 0);
}

}  // namespace

namespace {

TEST(InstallationColour, MadeOfWhatWasWrittenLastScaledByLightness) {
  CLuventoInstallation inst;
  auto write = [&](int type, double value) {
    inst.GetDataPointByType(type)->SetValue(value);
    inst.SendDataPoint(inst.GetDataPointByType(type)->GetGid());
  };
  write(LuventoTypeLightness, 100);
  EXPECT_EQ(ColourOf(inst), (InstallationColour{0, 0, 0})) << "before any colour: red, green, blue and white 0";

  write(LuventoTypeRed, 100);
  write(LuventoTypeBlue, 20);
  EXPECT_EQ(ColourOf(inst), (InstallationColour{255, 0, 51}));
  write(LuventoTypeWhite, 50);  // white lifts every channel
  EXPECT_EQ(ColourOf(inst), (InstallationColour{255, 128, 179}));
  write(LuventoTypeLightness, 50);
  EXPECT_EQ(ColourOf(inst), (InstallationColour{128, 64, 89}));

  // Warm light is orange, cold light bluish; the x/y white point is white.
  write(LuventoTypeLightness, 100);
  write(LuventoTypeColorTemperature, 2000);
  const InstallationColour warm = ColourOf(inst);
  EXPECT_EQ(warm.red, 255);
  EXPECT_GT(warm.green, warm.blue);
  write(LuventoTypeColorTemperature, 10000);
  const InstallationColour cold = ColourOf(inst);
  EXPECT_GT(cold.blue, cold.red);
  write(LuventoTypeX, 313);
  write(LuventoTypeY, 329);
  const InstallationColour white = ColourOf(inst);
  EXPECT_GE(std::min({white.red, white.green, white.blue}), 245);
}

}  // namespace
