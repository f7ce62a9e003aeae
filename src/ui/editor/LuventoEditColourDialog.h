#pragma once
// Picks an installation's colour with Qt's colour dialog: red, green and blue as the box
// takes them (0..100 %), and, where the white channel may be written, white as the part
// the three have in common; and the time the box is to glide there ("Fade over", 0: at once).
#include <QColor>

#include <cstdint>

#include "ui/common/KelDialog.h"

class QCheckBox;
class QColorDialog;
class QDoubleSpinBox;

struct LuventoEditColourChoice {
  double red = 0, green = 0, blue = 0;  // percent
  bool setWhite = false;
  double white = 0;  // percent; min(red, green, blue) when setWhite
  std::uint32_t fadeMs = 0;  // 0: the colour is sent at once
};

class CLuventoEditColourDialog final : public CKelDialog {
  Q_OBJECT

 public:
  // Starts at the channels given in percent; the white option is offered only when
  // whiteWritable and is then on.
  CLuventoEditColourDialog(QWidget* parent, double red, double green, double blue, bool whiteWritable);

  QColorDialog& Picker() const { return *picker_; }
  QCheckBox& WhiteOption() const { return *white_; }
  QDoubleSpinBox& FadeSeconds() const { return *fade_; }
  // What the user picked, in whole percent as the box receives it.
  LuventoEditColourChoice Choice() const;

  static int ByteOfPercent(double percent);
  static double PercentOfByte(int byte);

 private:
  QColorDialog* picker_;
  QCheckBox* white_;
  QDoubleSpinBox* fade_;
};
