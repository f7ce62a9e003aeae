#pragma once
// One line of a message list or of the message archive: number, text, time of creation
// and the colour its row is drawn in.
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/Colour.h"
#include "platform/FileTime.h"

class CKelLuventoEditorMessage {
 public:
  // The time is taken from the clock now, as the record is made.
  CKelLuventoEditorMessage(std::uint32_t number, std::string text, const IClock& clock,
                           COLORREF colour = colours::kNormal);
  virtual ~CKelLuventoEditorMessage() = default;

  std::uint32_t GetNumber() const { return number_; }
  const std::string& GetText() const { return text_; }
  FileTime GetTime() const { return time_; }
  COLORREF GetColour() const { return colour_; }

  // "%04lu": at least four digits, zero-padded.
  std::string GetNumberText() const;
  // The local date in the locale's form ("%x"), then " hh:mm:ss:mmm".
  std::string GetTimeText() const { return FormatTimeText(time_); }
  static std::string FormatTimeText(FileTime time);

 private:
  std::uint32_t number_;
  std::string text_;
  FileTime time_;
  COLORREF colour_;
};
