#pragma once
// The first drop-down of the menu bar, with the product's logo stripe down its left edge.
#include <QMenu>

class CLuventoEditLogoMenu final : public QMenu {
  Q_OBJECT

 public:
  static constexpr int kStripeWidth = 30;

  CLuventoEditLogoMenu(const QString& title, QWidget* parent = nullptr);

  // The stripe's rectangle inside the menu.
  QRect StripeRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap logo_;
};
