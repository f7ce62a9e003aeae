#pragma once
// The base of the suite's dialogs: the application's look, with group boxes drawn with a
// coloured title band.
#include <QDialog>

class CKelDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CKelDialog(QWidget* parent = nullptr);

  // The style sheet that gives a dialog's group boxes their look.
  static QString GroupBoxStyleSheet();
};
