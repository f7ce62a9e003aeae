#pragma once
// What every suite object of this process shares: the data folder, the clock and the
// project store.
#include <filesystem>
#include <memory>

#include "platform/Clock.h"
#include "suite/KelLuventoProjectStore.h"

class CKelSuiteContext {
 public:
  CKelSuiteContext(std::filesystem::path dataFolder, const IClock& clock)
      : dataFolder_(std::move(dataFolder)), clock_(clock), store_(dataFolder_, clock) {}

  const std::filesystem::path& DataFolder() const { return dataFolder_; }
  std::filesystem::path StationFolder() const { return dataFolder_ / "Station"; }
  const IClock& Clock() const { return clock_; }
  CKelLuventoProjectStore& Store() { return store_; }

 private:
  std::filesystem::path dataFolder_;
  const IClock& clock_;
  CKelLuventoProjectStore store_;
};

using SuiteContextPtr = std::shared_ptr<CKelSuiteContext>;
