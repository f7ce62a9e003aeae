#include "ui/common/KelBoundedLineEdit.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <algorithm>

namespace {
// Limits of the width a hint asks for, in characters; wider values scroll inside the edit.
constexpr int kMinShownCharacters = 4;
constexpr int kMaxShownCharacters = 64;
}  // namespace

CKelBoundedLineEdit::CKelBoundedLineEdit(int typingLimit, QWidget* parent)
    : QLineEdit(parent), typingLimit_(typingLimit) {
  setMaxLength(typingLimit_);
  // A key the bound refuses says why, where the typing is.
  connect(this, &QLineEdit::inputRejected, this, [this] {
    if (text().size() < maxLength()) return;
    QToolTip::showText(mapToGlobal(cursorRect().bottomLeft()), LimitText(), this);
  });
}

QString CKelBoundedLineEdit::LimitText() const {
  return QStringLiteral("At most %1 characters.").arg(typingLimit_);
}

void CKelBoundedLineEdit::ShowText(const QString& text) {
  // QLineEdit cuts a text to its maximum length: raise it first for a longer value.
  setMaxLength(std::max(typingLimit_, static_cast<int>(text.size())));
  setText(text);
  setCursorPosition(0);
  updateGeometry();
}

int CKelBoundedLineEdit::WidthFor(int characters, const QString& text) const {
  const QFontMetrics metrics = fontMetrics();
  const int x = metrics.horizontalAdvance(QLatin1Char('x'));
  const int wanted = std::max(x * characters, metrics.horizontalAdvance(text));
  const int width = std::clamp(wanted, x * kMinShownCharacters, x * kMaxShownCharacters);
  QStyleOptionFrame option;
  initStyleOption(&option);
  // Room for the text margins and the cursor beside the text itself.
  const QSize content(width + 2 * metrics.horizontalAdvance(QLatin1Char(' ')) + 4, metrics.height());
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, this).width();
}

QSize CKelBoundedLineEdit::sizeHint() const {
  return {WidthFor(typingLimit_, displayText()), QLineEdit::sizeHint().height()};
}

QSize CKelBoundedLineEdit::minimumSizeHint() const {
  return {WidthFor(std::min(typingLimit_, 16), QString()), QLineEdit::minimumSizeHint().height()};
}
