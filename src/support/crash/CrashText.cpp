/*
 * Builds report lines in a fixed buffer with chained Add calls. Every path ends in Add(text,
 * length), which copies only while room is left and rewrites the terminating zero after each call,
 * so text past kCapacity is dropped and Data is always a terminated string.
 */
#include "support/crash/CrashText.h"

std::size_t CrashTextLength(const char* text) {
  std::size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

CCrashText& CCrashText::Add(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length && size_ < kCapacity; ++i) text_[size_++] = text[i];
  text_[size_] = 0;
  return *this;
}

CCrashText& CCrashText::Add(const char* text) { return Add(text, CrashTextLength(text)); }

CCrashText& CCrashText::AddChar(char c) { return Add(&c, 1); }

CCrashText& CCrashText::AddDec(std::int64_t value, int minWidth, bool leftAlign) {
  char digits[24];
  int n = 0;
  // Negate in unsigned arithmetic so that the smallest value has no overflow.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  // Digits are gathered lowest first with the sign after them, then emitted in reverse:
  // AddDec(-42, 5) gives "  -42", and with leftAlign "-42  ".
  if (value < 0) digits[n++] = '-';
  const int length = n;
  if (!leftAlign)
    for (int pad = length; pad < minWidth; ++pad) AddChar(' ');
  while (n) AddChar(digits[--n]);
  if (leftAlign)
    for (int pad = length; pad < minWidth; ++pad) AddChar(' ');
  return *this;
}

CCrashText& CCrashText::AddHex(std::uint64_t value, int minDigits) {
  static const char kDigits[] = "0123456789abcdef";
  char digits[16];
  int n = 0;
  do {
    digits[n++] = kDigits[value & 0xf];
    value >>= 4;
  } while (value);
  // AddHex(0xab, 4) gives "00ab"; zero gives "0" because the loop runs once.
  for (int pad = n; pad < minDigits; ++pad) AddChar('0');
  while (n) AddChar(digits[--n]);
  return *this;
}

CCrashText& CCrashText::AddDateTime(std::int64_t localSeconds) {
  std::int64_t days = localSeconds / 86400;
  std::int64_t secondOfDay = localSeconds % 86400;
  // Division truncates toward zero, so a time before 1970 moves back a day: -1 becomes day -1 at
  // second 86399, printed 12/31/1969 23:59:59.
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  // Civil date from a day count (proleptic Gregorian calendar, eras of 400 years).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  // Months count from March so the leap day ends the year; for day 0, mp is 10, giving month 1
  // and, with the extra year for January and February, 1970.
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  AddDec(month).AddChar('/').AddDec(day).AddChar('/').AddDec(year).AddChar(' ');
  const std::int64_t hour = secondOfDay / 3600, minute = secondOfDay / 60 % 60, second = secondOfDay % 60;
  if (hour < 10) AddChar('0');
  AddDec(hour).AddChar(':');
  if (minute < 10) AddChar('0');
  AddDec(minute).AddChar(':');
  if (second < 10) AddChar('0');
  return AddDec(second);
}
