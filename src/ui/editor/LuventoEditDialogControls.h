#pragma once
// What the dialogs need of the framework's dialog data exchange: controls found by
// their dialog control ids, and unsigned numbers read from edits with a range check
// that reports the error and puts the focus on the offending control.
#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

class CLuventoEditDialogControls {
 public:
  static void Tag(QWidget& control, int id);
  // The dialog's control with the id; null when there is none.
  static QWidget* Find(const QWidget& dialog, int id);
  template <class T>
  static T* Find(const QWidget& dialog, int id) {
    return qobject_cast<T*>(Find(dialog, id));
  }

  // The edit's text as an unsigned decimal within min..max; otherwise a message box
  // says what is expected, the edit gets the focus and nothing comes back.
  static std::optional<std::uint32_t> ReadUnsigned(QWidget& dialog, QLineEdit& edit, std::uint32_t min,
                                                   std::uint32_t max);
  static QString UnsignedFormatText();
  static QString RangeText(std::uint32_t min, std::uint32_t max);
};
