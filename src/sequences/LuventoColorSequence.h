#pragma once
// A colour sequence loaded from a file of the sequence directory, and its playing state:
// which installation it plays on, the next step and when the previous one was played.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Guid.h"
#include "sequences/LuventoColorSeqData.h"
#include "sequences/LuventoSequenceOwner.h"

class CLuventoInstallation;
class CLuventoInstallationMgr;

class CLuventoColorSequence {
 public:
  // Lines are read in pieces of at most this many characters (the last one ends the piece).
  static constexpr int kLineBufferSize = 2048;

  explicit CLuventoColorSequence(const IClock& clock = SystemClock::Instance());
  virtual ~CLuventoColorSequence() = default;
  CLuventoColorSequence(const CLuventoColorSequence&) = delete;
  CLuventoColorSequence& operator=(const CLuventoColorSequence&) = delete;

  // Remembers path as the sequence's name and reads its steps. False when the file is
  // missing, is not a regular file or cannot be read; true also when no line made a step.
  bool LoadFromFile(const std::string& path);
  // The same, but reads `file`, a resolved location of `path`, so that what is checked is
  // what is opened.
  bool LoadFromFile(const std::string& path, const std::filesystem::path& file);

  std::string GetFilePath() const { return filePath_; }
  int GetStepCount() const { return static_cast<int>(steps_.size()); }
  const std::vector<CLuventoColorSeqData>& GetSteps() const { return steps_; }
  void SetInstallationGid(const GUID& gid) { installationGid_ = gid; }
  GUID GetInstallationGid() const { return installationGid_; }
  std::int32_t GetStepIndex() const { return stepIndex_; }
  bool IsRunning() const { return !installationGid_.IsNull() && owner_ != nullptr; }

  // Begins playing on the installation set before; false without an owner.
  bool Start(ILuventoSequenceOwner* owner);
  void Stop();
  // One tick of the 50 ms timer: plays the current step once its waiting time is over.
  void Step(CLuventoInstallationMgr& installations);
  // From when on Step has something to do (the current step's waiting time after the
  // last step; at once to rewind after the last step), on the steady clock; kNever for a
  // wait it never ends.
  static constexpr SteadyTime kNever = ~SteadyTime{0};
  SteadyTime DueAt() const;

 private:
  bool ReadSteps(std::FILE* file);
  void Apply(const CLuventoColorSeqData& step, CLuventoInstallation& installation);
  // Stores each (type, value) pair, sends the first type's data point and, when the box
  // got it, reports the stored values; the views hear of it on success or when `always`.
  // With a fade time the values glide there instead.
  void StoreAndSend(CLuventoInstallation& installation, std::initializer_list<std::pair<int, std::int32_t>> values,
                    bool notifyAlways, std::chrono::milliseconds fade);

  const IClock* clock_;
  std::string filePath_;
  GUID installationGid_;
  std::int32_t stepIndex_ = 0;
  SteadyTime stepTime_;  // steady clock
  ILuventoSequenceOwner* owner_ = nullptr;
  std::vector<CLuventoColorSeqData> steps_;
};
