#pragma once
// Surroundings of the editor's window tests: a user settings store on a private hive,
// a driver that answers the next modal dialog or message box, and windows for the main
// document that open the real dialogs.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

#include "DocRig.h"
#include "platform/RegistryHive.h"
#include "support/RegistryAccess.h"
#include "ui/editor/LuventoEditorDialogs.h"

namespace editor_test {

// The editor's own user store over a hive file in a private folder.
class UserStore {
 public:
  UserStore() : hive(dir.Path() / "user.reg", false), store(false) {
    store.SetRoot(hive);
    store.SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
  }
  testing_support::TempDir dir;
  RegistryHive hive;
  CRegistryAccess store;
};

// Calls act with the next modal widget as soon as one is open (polled, bounded), so that
// a test can fill in and close a dialog that a call of its own is about to exec().
inline void WhenModal(std::function<void(QWidget*)> act, QWidget* notThis = nullptr) {
  auto* timer = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, act, notThis] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool found = modal && modal != notThis;
    if (!found && clock->elapsed() < 5000) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (found) act(modal);
  });
  timer->start(5);
}

// Closes the next message box over `over` and keeps its text.
inline void AnswerMessageBox(QString* text, QWidget* over) {
  WhenModal(
      [text](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
          if (text) *text = box->text();
          box->accept();
        }
      },
      over);
}

// The main document's windows as the lead wires them: the dialogs are the real ones.
class DialogUi : public testing_support::RecordingUi {
 public:
  bool EditInstallationSettings(CLuventoInstallationDialogData& data) override {
    return CLuventoEditorDialogs::EditInstallationSettings(nullptr, data);
  }
  bool EditLuventoSettings(bool& connectAtStart) override {
    return CLuventoEditorDialogs::EditLuventoSettings(nullptr, connectAtStart);
  }
  bool EditArchiveSettings(std::uint32_t& file, std::uint32_t& archiveMB) override {
    return CLuventoEditorDialogs::EditArchiveSettings(nullptr, file, archiveMB);
  }
  bool EditProjectProperties(std::string& author, std::string& description) override {
    return CLuventoEditorDialogs::EditProjectProperties(nullptr, author, description);
  }
};

}  // namespace editor_test
