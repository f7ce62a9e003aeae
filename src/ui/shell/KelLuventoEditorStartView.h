#pragma once
// The right pane until an installation is selected: the product picture on the face
// colour of buttons. An observer of the main document while it lives.
#include <QPixmap>
#include <QWidget>

#include "app/MvcObserver.h"

class CKelLuventoEditorDoc;

class CKelLuventoEditorStartView final : public QWidget, public CMvcObserver {
  Q_OBJECT

 public:
  CKelLuventoEditorStartView(CKelLuventoEditorDoc& doc, QWidget* parent = nullptr);
  ~CKelLuventoEditorStartView() override;

  // False when the product picture could not be loaded.
  bool HasPicture() const { return !picture_.isNull(); }
  const QPixmap& Picture() const { return picture_; }
  // Where the picture is drawn in a view of this size: centred, scaled down to fit.
  static QRect PictureRect(const QSize& picture, const QRect& area);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CKelLuventoEditorDoc& doc_;
  QPixmap picture_;
};
