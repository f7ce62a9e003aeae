#include "messages/KelLuventoEditorMessage.h"

#include <ctime>

#include "platform/StrPrintf.h"

CKelLuventoEditorMessage::CKelLuventoEditorMessage(std::uint32_t number, std::string text, const IClock& clock,
                                                   COLORREF colour)
    : number_(number), text_(std::move(text)), time_(clock.Now()), colour_(colour) {}

std::string CKelLuventoEditorMessage::GetNumberText() const {
  return StrPrintf("%04lu", static_cast<unsigned long>(number_));
}

std::string CKelLuventoEditorMessage::FormatTimeText(FileTime time) {
  timespec ts = filetime::ToTimespec(time);
  std::tm tm{};
  // A time the machine cannot express locally (far outside its zone tables) is shown in
  // UTC rather than as nonsense.
  if (!localtime_r(&ts.tv_sec, &tm)) gmtime_r(&ts.tv_sec, &tm);
  char date[128];
  std::size_t n = std::strftime(date, sizeof date, "%x", &tm);
  return std::string(date, n) +
         StrPrintf(" %02d:%02d:%02d:%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}
