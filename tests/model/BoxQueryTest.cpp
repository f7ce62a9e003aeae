// What an installation sends for a written data point, without a network.
#include <gtest/gtest.h>

#include "RecordingBoxHost.h"
#include "model/LuventoInstallation.h"

namespace {

using testing_support::RecordingBoxHost;

class BoxQuery : public ::testing::Test {
 protected:
  BoxQuery() {
    inst.SetRoom(2);
    Set(LuventoTypeRed, 100);
    Set(LuventoTypeGreen, 50);
    Set(LuventoTypeBlue, 0);
    Set(LuventoTypeWhite, 20);
    Set(LuventoTypeX, 313);
    Set(LuventoTypeY, 329);
    Set(LuventoTypeColorTemperature, 4000);
    Set(LuventoTypeLightness, 80);
    Set(LuventoTypeAcv, 49.6);
  }
  void Set(int type, double value) { inst.GetDataPointByType(type)->SetValue(value); }
  std::optional<std::string> Query(int type) { return inst.BuildQuery(*inst.GetDataPointByType(type)); }

  RecordingBoxHost host;
  CLuventoInstallation inst{host};
};

TEST_F(BoxQuery, EachWrittenQuantity) {
  struct Case {
    int type;
    const char* query;
  };
  for (Case c : {Case{LuventoTypeRed, "Room=2&R=100&G=50&B=0&W=20"}, Case{LuventoTypeWhite, "Room=2&R=100&G=50&B=0&W=20"},
                 Case{LuventoTypeBlue, "Room=2&R=100&G=50&B=0&W=20"}, Case{LuventoTypeY, "Room=2&X=313&Y=329"},
                 Case{LuventoTypeX, "Room=2&X=313&Y=329"}, Case{LuventoTypeLightness, "Room=2&Lightness=80"},
                 Case{LuventoTypeColorTemperature, "Room=2&TK=4000"}, Case{LuventoTypeAcv, "Room=2&ACV=50"},
                 Case{LuventoTypeExt, "Room=2&LBManual=0"}}) {
    EXPECT_EQ(Query(c.type), c.query) << c.type;
  }
  for (int silent : {LuventoTypeSequenceName, LuventoTypeStartSequence}) EXPECT_EQ(Query(silent), std::nullopt);
}

TEST_F(BoxQuery, RoomsAndAllRooms) {
  inst.SetRoom(15);
  EXPECT_EQ(Query(LuventoTypeLightness), "Room=15&Lightness=80");
  inst.SetAllRooms(true);
  EXPECT_EQ(Query(LuventoTypeColorTemperature), "TK=4000");
  EXPECT_EQ(Query(LuventoTypeRed), "R=100&G=50&B=0&W=20");
}

TEST_F(BoxQuery, WriteRightOfEverySentDataPoint) {
  inst.GetDataPointByType(LuventoTypeBlue)->SetAccess(AccessRead);
  EXPECT_EQ(Query(LuventoTypeRed), std::nullopt);
  inst.GetDataPointByType(LuventoTypeX)->SetAccess(AccessNone);
  EXPECT_EQ(Query(LuventoTypeY), std::nullopt);
  inst.GetDataPointByType(LuventoTypeLightness)->SetAccess(AccessRead);
  EXPECT_EQ(Query(LuventoTypeLightness), std::nullopt);
  inst.GetDataPointByType(LuventoTypeLightness)->SetAccess(AccessReadWrite);
  EXPECT_EQ(Query(LuventoTypeLightness), "Room=2&Lightness=80");
}

TEST_F(BoxQuery, ParameterNamesComeFromTheSettings) {
  host.settings.cmdL = "L";
  host.settings.cmdR = "";
  EXPECT_EQ(Query(LuventoTypeLightness), "Room=2&L=80");
  EXPECT_EQ(Query(LuventoTypeRed), "Room=2&=100&G=50&B=0&W=20");
}

TEST_F(BoxQuery, StartSequenceSwitchStartsAndStopsLocally) {
  CLuventoDataPoint* start = inst.GetDataPointByType(LuventoTypeStartSequence);
  inst.GetDataPointByType(LuventoTypeSequenceName)->SetStringValue("rainbow.txt");
  start->SetValue(1);
  EXPECT_FALSE(inst.SendDataPoint(start->GetGid())) << "not connected: nothing happens";
  EXPECT_TRUE(host.started.empty());

  ASSERT_TRUE(inst.Connect());
  EXPECT_TRUE(inst.SendDataPoint(start->GetGid()));
  ASSERT_EQ(host.started.size(), 1u);
  EXPECT_EQ(host.started[0].first, "rainbow.txt");
  EXPECT_EQ(host.started[0].second, inst.GetGid());

  host.startResult = false;  // a sequence that cannot be loaded is not reported as started
  EXPECT_FALSE(inst.SendDataPoint(start->GetGid()));

  start->SetValue(0);
  EXPECT_TRUE(inst.SendDataPoint(start->GetGid()));
  EXPECT_EQ(host.stopped, std::vector<GUID>{inst.GetGid()});

  inst.GetDataPointByType(LuventoTypeSequenceName)->SetAccess(AccessRead);
  EXPECT_FALSE(inst.SendDataPoint(start->GetGid()));
  EXPECT_FALSE(inst.SendDataPoint(inst.GetDataPointByType(LuventoTypeSequenceName)->GetGid()));
  EXPECT_FALSE(inst.SendDataPoint(CoCreateGuid()));
  EXPECT_TRUE(host.lines.empty()) << "nothing was sent";
}

TEST(UrlWithoutPassword, HidesOnlyThePassword) {
  struct Case {
    const char* url;
    const char* shown;
  };
  for (Case c : {Case{"http://admin:geheim@10.0.0.5/cmd", "http://admin@10.0.0.5/cmd"},
                 Case{"admin:geheim@10.0.0.5", "admin@10.0.0.5"}, Case{"http://10.0.0.5:8080/cmd", "http://10.0.0.5:8080/cmd"},
                 Case{"http://admin@10.0.0.5/cmd", "http://admin@10.0.0.5/cmd"},
                 Case{"http://10.0.0.5/cmd?mail=a:b@c", "http://10.0.0.5/cmd?mail=a:b@c"}}) {
    EXPECT_EQ(UrlWithoutPassword(c.url), c.shown);
  }
}

}  // namespace
