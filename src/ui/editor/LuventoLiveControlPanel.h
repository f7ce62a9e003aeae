#pragma once
// Live control of the installation selected in the group tree: sliders for lightness,
// red, green, blue, white and colour temperature that send as they move, an on/off
// switch, and "All off" for every installation of the project. Each movement is written
// as a station write is (range, write right, echo), so a busy box is sent only the newest
// position once it is free. It follows the document: the selection, the values others
// change, the project closing.
#include <QWidget>

#include <map>

#include "app/MvcObserver.h"
#include "platform/Guid.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class CKelLuventoEditorDoc;
class CLuventoInstallation;

class CLuventoLiveControlPanel final : public QWidget, public CMvcObserver {
  Q_OBJECT

 public:
  CLuventoLiveControlPanel(CKelLuventoEditorDoc& document, QWidget* parent = nullptr);
  ~CLuventoLiveControlPanel() override;

  void ShowInstallation(const GUID& installation);
  const GUID& GetInstallationGid() const { return installation_; }

  // The slider of a quantity (LuventoType red, green, blue, white, colour temperature,
  // lightness); null for any other.
  QSlider* Slider(int luventoType) const;
  QCheckBox& OnSwitch() const { return *on_; }
  QPushButton& AllOffButton() const { return *allOff_; }
  // The sequence playing on the installation: its step and the time to the next.
  QLabel& SequenceLine() const { return *sequence_; }
  void RefreshSequenceLine();

  // Lightness 0 on every connected installation that may be written; the note says how
  // many could not be reached.
  void AllOff();
  QLabel& Note() const { return *note_; }

  void OnUpdate(ISubject* subject, IMessage* message) override;

 private:
  CLuventoInstallation* Installation() const;
  void Refresh();
  // The controls send only to a connected box: they follow the connection.
  void FollowConnection();
  void SliderMoved(int luventoType, int value);
  void SwitchToggled(bool on);

  CKelLuventoEditorDoc* document_;
  GUID installation_;
  QLabel* title_;
  std::map<int, QSlider*> sliders_;
  QCheckBox* on_;
  QPushButton* allOff_;
  QLabel* sequence_;
  QLabel* note_;
  QTimer* sequenceTimer_;
  // The lightness the switch turns back on to.
  double lightnessBeforeOff_ = 100;
  bool refreshing_ = false;
};
