#pragma once
// Picks an installation's colour with Qt's colour dialog: red, green and blue as the box
// takes them (0..100 %), and, where the white channel may be written, white as the part
// the three have in common.
#include <QColor>

#include "ui/common/KelDialog.h"

class QCheckBox;
class QColorDialog;

struct LuventoEditColourChoice {
  double red = 0, green = 0, blue = 0;  // percent
  bool setWhite = false;
  double white = 0;  // percent; min(red, green, blue) when setWhite
};

class CLuventoEditColourDialog final : public CKelDialog {
  Q_OBJECT

 public:
  // Starts at the channels given in percent; the white option is offered only when
  // whiteWritable and is then on.
  CLuventoEditColourDialog(QWidget* parent, double red, double green, double blue, bool whiteWritable);

  QColorDialog& Picker() const { return *picker_; }
  QCheckBox& WhiteOption() const { return *white_; }
  // What the user picked, in whole percent as the box receives it.
  LuventoEditColourChoice Choice() const;

  static int ByteOfPercent(double percent);
  static double PercentOfByte(int byte);

 private:
  QColorDialog* picker_;
  QCheckBox* white_;
};
