/*
 * Builds a colour picker from Qt's colour dialog, a white checkbox and a fade spin box, then turns
 * their state back into percent values. The constructor converts the incoming percents to 0..255
 * bytes with ByteOfPercent, and Choice converts the picker's bytes back with PercentOfByte, so a
 * round trip lands on whole percents.
 */
#include "ui/editor/LuventoEditColourDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

CLuventoEditColourDialog::CLuventoEditColourDialog(QWidget* parent, double red, double green, double blue,
                                                   bool whiteWritable)
    : CKelDialog(parent),
      picker_(new QColorDialog(this)),
      white_(new QCheckBox(this)),
      fade_(new QDoubleSpinBox(this)) {
  setWindowTitle(QStringLiteral("Colour"));
  // Qt's own dialog, embedded so that the white option sits beside it under one OK.
  picker_->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
  // Without Qt::Widget the picker would open as its own top-level window instead of sitting inside
  // this dialog's layout.
  picker_->setWindowFlags(Qt::Widget);
  picker_->setCurrentColor(QColor(ByteOfPercent(red), ByteOfPercent(green), ByteOfPercent(blue)));

  white_->setText(QStringLiteral("Set &White to the common part of red, green and blue"));
  white_->setEnabled(whiteWritable);
  white_->setChecked(whiteWritable);
  if (!whiteWritable) white_->setToolTip(QStringLiteral("White may not be written"));

  // Tenths of a second up to a day, the range of a fade; 0 sends the colour at once.
  fade_->setRange(0.0, 86400.0);
  fade_->setDecimals(1);
  fade_->setSingleStep(0.5);
  fade_->setSuffix(QStringLiteral(" s"));
  fade_->setValue(0.0);
  auto* fadeRow = new QFormLayout;
  fadeRow->addRow(QStringLiteral("&Fade over"), fade_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picker_);
  layout->addWidget(white_);
  layout->addLayout(fadeRow);
  layout->addWidget(buttons);
}

int CLuventoEditColourDialog::ByteOfPercent(double percent) {
  // Out-of-range input is clamped first: 50.0 gives lround(127.5) = 128, -5 gives 0 and 120 gives
  // 255.
  return static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0) * 255.0 / 100.0));
}

// Whole percent: the box is sent whole numbers, so the grid shows what it receives.
double CLuventoEditColourDialog::PercentOfByte(int byte) {
  // Byte 128 gives lround(50.196) = 50, so a channel set as 50 % comes back as 50.
  return static_cast<double>(std::lround(std::clamp(byte, 0, 255) * 100.0 / 255.0));
}

LuventoEditColourChoice CLuventoEditColourDialog::Choice() const {
  const QColor colour = picker_->currentColor();
  LuventoEditColourChoice choice;
  choice.red = PercentOfByte(colour.red());
  choice.green = PercentOfByte(colour.green());
  choice.blue = PercentOfByte(colour.blue());
  choice.setWhite = white_->isEnabled() && white_->isChecked();
  // Red 80, green 40 and blue 60 give white 40.
  if (choice.setWhite) choice.white = std::min({choice.red, choice.green, choice.blue});
  // Seconds become milliseconds, so 2.5 s gives 2500. The spin box's ceiling of 86400 s gives at
  // most 86,400,000, which fits in 32 bits.
  choice.fadeMs = static_cast<std::uint32_t>(std::lround(fade_->value() * 1000.0));
  return choice;
}
