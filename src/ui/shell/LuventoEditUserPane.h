#pragma once
// The status bar's pane with the user logged in at the station: "Registered user:" and
// the name, or "Not registered". 250 pixels wide.
#include <QLabel>

#include <string>

class CLuventoEditUserPane final : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kWidth = 250;

  explicit CLuventoEditUserPane(QWidget* parent = nullptr);

  // An empty name: nobody is logged in.
  void SetUserName(const std::string& name);
  static QString TextFor(const std::string& name);
};
