#pragma once
// The report's embedded browser: a Qt WebEngine view that navigates to an address given
// as text and remembers whether back and forward navigation are possible. It shows its
// own default context menu and no border of its own.
#include <QWebEngineView>

#include <string>

class CLuventoEditReportIE : public QWebEngineView {
  Q_OBJECT

 public:
  explicit CLuventoEditReportIE(QWidget* parent = nullptr);

  // An address with a scheme ("file:", "http:") is used as it stands; anything else is a
  // file path, a relative one taken from the working folder. An empty address shows an
  // empty page.
  void Navigate(const std::string& address);
  static QUrl AddressToUrl(const std::string& address);

  bool CanGoBack() const { return canGoBack_; }
  bool CanGoForward() const { return canGoForward_; }

 signals:
  void CommandStateChanged(bool canGoBack, bool canGoForward);

 private:
  void TakeCommandState();

  bool canGoBack_ = false;
  bool canGoForward_ = false;
};
