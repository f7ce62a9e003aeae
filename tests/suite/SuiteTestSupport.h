/*
 * Base fixture for the suite tests. Each test gets its own temporary data folder and a manual
 * clock, with the suite's classes registered on them in SetUp and removed in TearDown. Station
 * makes a new station object on every call. Root walks from that station through its site and
 * session to the project source and returns it as the projects interface.
 */
#pragma once
// A temporary data folder with the suite's classes registered on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "platform/ClassRegistry.h"
#include "suite/IKelALuventoProjects.h"
#include "suite/IKelAStation.h"
#include "suite/IKelAStationSession.h"
#include "suite/IKelAStationSite.h"
#include "suite/KelSuite.h"
#include "suite/SuiteIds.h"

class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSuiteClasses(data_, clock_); }
  void TearDown() override { UnregisterSuiteClasses(); }

  ComPtr<IKelAStation> Station() {
    ComPtr<IKelAStation> station;
    EXPECT_EQ(CoCreateInstance(suite::CLSID_KelAStation, station), S_OK);
    return station;
  }
  // The way the editor reaches the projects: station, first object, second object, root.
  ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjects> Root() {
    ComPtr<IKelAStationSite> site;
    Station()->GetObject(IKelAStationSite::IID, site.PutVoid());
    ComPtr<IUnknown> session, root;
    site->GetSession(session.Put());
    ComPtr<IKelAStationSession> s;
    session.As(s);
    s->GetProjectSource(root.Put());
    ComPtr<KELLUVENTOOBJECTS::IKelALuventoProjects> projects;
    root.As(projects);
    return projects;
  }

  testing_support::TempDir folder_;
  // Initialized from folder_, which must stay declared before it.
  std::filesystem::path data_ = folder_.Path();
  ManualClock clock_;
};
