#include "sequences/LuventoColorSequence.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "model/LuventoInstallationMgr.h"
#include "sequences/SequenceLine.h"

namespace {

// Value packets of a step: "value changed" with the status of a good value.
constexpr std::int32_t kValueCode = 1;
constexpr std::int32_t kStatusGood = 192;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

CLuventoColorSequence::CLuventoColorSequence(const IClock& clock) : clock_(&clock), stepTime_(clock.Steady()) {}

bool CLuventoColorSequence::LoadFromFile(const std::string& path) { return LoadFromFile(path, path); }

bool CLuventoColorSequence::LoadFromFile(const std::string& path, const std::filesystem::path& file) {
  filePath_ = path;
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(file, ec);
  // Only regular files: a directory would read as empty and a FIFO would block the tick.
  if (ec || !std::filesystem::is_regular_file(status)) return false;
  std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(file.c_str(), "r"));
  if (!stream) return false;
  steps_.clear();
  return ReadSteps(stream.get());
}

bool CLuventoColorSequence::ReadSteps(std::FILE* file) {
  std::array<char, kLineBufferSize> buffer;
  // fgets splits a line longer than the buffer into pieces; each piece counts as a line.
  while (std::fgets(buffer.data(), kLineBufferSize, file)) {
    CLuventoColorSeqData step;
    if (ParseSequenceLine(std::string_view(buffer.data(), std::strlen(buffer.data())), step) >= 9)
      steps_.push_back(step);
  }
  // A read error keeps what was read so far but tells the caller the file was not loaded.
  return !std::ferror(file);
}

bool CLuventoColorSequence::Start(ILuventoSequenceOwner* owner) {
  if (!owner) return false;
  owner_ = owner;
  stepTime_ = clock_->Steady();
  stepIndex_ = 0;
  return true;
}

void CLuventoColorSequence::Stop() {
  installationGid_ = GUID_NULL;
  stepIndex_ = 0;
  owner_ = nullptr;
}

void CLuventoColorSequence::Step(CLuventoInstallationMgr& installations) {
  if (!IsRunning()) return;
  CLuventoInstallation* installation = installations.Find(installationGid_);
  if (!installation) {
    Stop();  // the installation was deleted: stays in the running list, inert and silent
    return;
  }
  if (stepIndex_ < 0 || stepIndex_ >= GetStepCount()) {
    // The tick after the last step only rewinds; the first step's wait counts from the last one.
    stepIndex_ = 0;
    return;
  }
  const CLuventoColorSeqData& step = steps_[static_cast<std::size_t>(stepIndex_)];
  auto elapsed = static_cast<std::uint32_t>((clock_->Steady() - stepTime_) / filetime::kPerSecond);
  if (elapsed < static_cast<std::uint32_t>(step.waitTime)) return;
  Apply(step, *installation);
  // Also after a failed request or a step that set nothing: a step is never repeated.
  stepTime_ = clock_->Steady();
  ++stepIndex_;
}

SteadyTime CLuventoColorSequence::DueAt() const {
  if (stepIndex_ < 0 || stepIndex_ >= GetStepCount()) return stepTime_;
  const std::int32_t wait = steps_[static_cast<std::size_t>(stepIndex_)].waitTime;
  if (wait < 0) return kNever;  // Step compares it as a huge unsigned number of seconds
  return stepTime_ + static_cast<SteadyTime>(wait) * filetime::kPerSecond;
}

void CLuventoColorSequence::Apply(const CLuventoColorSeqData& step, CLuventoInstallation& installation) {
  using S = CLuventoColorSeqData;
  // A fade of the step before that outlasts its wait is cut here, where it stands.
  owner_->EndFade(installation.GetGid());
  const std::chrono::milliseconds fade(step.fadeMs);
  if (S::IsSet(step.red) && S::IsSet(step.green) && S::IsSet(step.blue) && S::IsSet(step.white)) {
    StoreAndSend(installation,
                 {{LuventoTypeRed, step.red},
                  {LuventoTypeGreen, step.green},
                  {LuventoTypeBlue, step.blue},
                  {LuventoTypeWhite, step.white}},
                 false, fade);
  } else if (S::IsSet(step.acv)) {
    StoreAndSend(installation, {{LuventoTypeAcv, step.acv}}, true, fade);
  } else if (S::IsSet(step.x) && S::IsSet(step.y)) {
    StoreAndSend(installation, {{LuventoTypeX, step.x}, {LuventoTypeY, step.y}}, false, fade);
  } else {
    if (S::IsSet(step.colorTemperature))
      StoreAndSend(installation, {{LuventoTypeColorTemperature, step.colorTemperature}}, false, fade);
    if (S::IsSet(step.lightness)) StoreAndSend(installation, {{LuventoTypeLightness, step.lightness}}, false, fade);
  }
}

void CLuventoColorSequence::StoreAndSend(CLuventoInstallation& installation,
                                         std::initializer_list<std::pair<int, std::int32_t>> values, bool notifyAlways,
                                         std::chrono::milliseconds fade) {
  // A gliding step stores, sends and reports through the owner's fade, request by request.
  if (fade.count() > 0 && owner_->FadeTo(installation, std::vector<std::pair<int, std::int32_t>>(values), fade)) return;
  for (auto [type, value] : values) installation.GetDataPointByType(type)->SetValue(value);
  // The reports follow the box's answer; they name the owner and the installation, never
  // this sequence, which may be stopped and gone by then.
  ILuventoSequenceOwner* owner = owner_;
  const GUID installationGid = installation.GetGid();
  std::vector<GUID> points;
  for (const auto& entry : values) points.push_back(installation.GetDataPointByType(entry.first)->GetGid());
  auto report = [owner, installationGid, points, notifyAlways](bool ok, const std::vector<CLuventoBoxSentValue>& sent) {
    if (ok) {
      // The station learns what the box got: the value after the data point clamped it.
      for (std::size_t i = 0; i < points.size() && i < sent.size(); ++i)
        owner->SendValue(points[i], kValueCode, kStatusGood, Variant(static_cast<std::int32_t>(std::lround(sent[i].value))));
    }
    if (ok || notifyAlways)
      for (const GUID& point : points) owner->NotifyDataPointChanged(installationGid, point);
  };
  if (!installation.SendDataPoint(points.front(), report, "sequence") && notifyAlways)
    for (const GUID& point : points) owner->NotifyDataPointChanged(installationGid, point);
}
