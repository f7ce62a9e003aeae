#pragma once
// A one-line edit whose length limit bounds typing only. A value that came from a file
// or a setting is shown whole even when it is longer than the limit, and it survives
// OK untouched: the edit never shortens what it was given, and the user can shorten it
// but not type it longer; a key refused at the bound shows why. Wide enough for what it
// shows.
#include <QLineEdit>

class CKelBoundedLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CKelBoundedLineEdit(int typingLimit, QWidget* parent = nullptr);

  int TypingLimit() const { return typingLimit_; }
  // "At most N characters.": shown when typing reaches the bound.
  QString LimitText() const;
  // Shows a stored value whole; typing stays within the limit or that value's length.
  void ShowText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  // For the limit's worth of characters or the text, whichever is wider.
  int WidthFor(int characters, const QString& text) const;

  int typingLimit_;
};
