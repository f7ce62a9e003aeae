/*
 * Builds a panel of sliders, an on/off switch and an All-off button that write data-point values
 * through the document as the user works them. Refresh pulls the shown installation's values into
 * the controls with signals blocked and refreshing_ set, so loading values never writes them back.
 * A 500 ms timer and every Refresh run FollowConnection, which greys controls by connection and
 * write right, and RefreshSequenceLine. As an observer, OnUpdate switches installations, clears
 * the panel on project-wide changes and refreshes on value changes to the shown installation.
 */
#include "ui/editor/LuventoLiveControlPanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "app/KelLuventoEditorDoc.h"
#include "app/UpdateMessage.h"
#include "model/LuventoInstallation.h"

namespace {

// The form rows follow this order. Each type keys its slider in sliders_, which is how Slider
// finds it.
constexpr struct {
  int type;
  const char* label;
} kSliders[] = {{LuventoTypeLightness, "&Lightness:"}, {LuventoTypeRed, "&Red:"},
                {LuventoTypeGreen, "&Green:"},         {LuventoTypeBlue, "&Blue:"},
                {LuventoTypeWhite, "&White:"},         {LuventoTypeColorTemperature, "Colour &temperature:"}};

}  // namespace

CLuventoLiveControlPanel::CLuventoLiveControlPanel(CKelLuventoEditorDoc& document, QWidget* parent)
    : QWidget(parent),
      document_(&document),
      title_(new QLabel),
      on_(new QCheckBox(QStringLiteral("&On"))),
      allOff_(new QPushButton(QStringLiteral("&All off"))),
      sequence_(new QLabel),
      note_(new QLabel),
      sequenceTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("LiveControl"));
  // F6 reaches the panel even while all its controls are greyed (no box connected).
  setFocusPolicy(Qt::TabFocus);
  title_->setObjectName(QStringLiteral("Title"));
  // A long name or the "not connected" note wraps instead of widening the panel, which
  // would take the width of the grid and the tree beside it.
  title_->setWordWrap(true);
  auto* form = new QFormLayout;
  for (const auto& s : kSliders) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromUtf8(s.label));
    // Each position is sent while the slider moves: the box follows the hand.
    slider->setTracking(true);
    const int type = s.type;
    // The type is captured by value, so each slider reports its own quantity to SliderMoved.
    connect(slider, &QSlider::valueChanged, this, [this, type](int value) { SliderMoved(type, value); });
    form->addRow(QString::fromUtf8(s.label), slider);
    sliders_[type] = slider;
  }
  allOff_->setToolTip(QStringLiteral("Lightness 0 on every installation of the project"));
  connect(on_, &QCheckBox::toggled, this, &CLuventoLiveControlPanel::SwitchToggled);
  connect(allOff_, &QPushButton::clicked, this, &CLuventoLiveControlPanel::AllOff);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addLayout(form);
  layout->addWidget(on_);
  layout->addWidget(allOff_);
  note_->setObjectName(QStringLiteral("Note"));
  note_->setWordWrap(true);
  layout->addWidget(note_);
  sequence_->setObjectName(QStringLiteral("SequenceLine"));
  sequence_->setWordWrap(true);
  layout->addWidget(sequence_);
  layout->addStretch();
  // The time to the next step counts down.
  connect(sequenceTimer_, &QTimer::timeout, this, [this] {
    FollowConnection();
    RefreshSequenceLine();
  });
  sequenceTimer_->start(500);
  document_->AddObserver(this);
  Refresh();
}

CLuventoLiveControlPanel::~CLuventoLiveControlPanel() {
  if (document_) document_->RemoveObserver(this);
}

QSlider* CLuventoLiveControlPanel::Slider(int luventoType) const {
  auto it = sliders_.find(luventoType);
  return it == sliders_.end() ? nullptr : it->second;
}

CLuventoInstallation* CLuventoLiveControlPanel::Installation() const {
  // A null GUID means no selection and gives null without asking the document.
  return installation_.IsNull() ? nullptr : document_->GetInstallations().Find(installation_);
}

void CLuventoLiveControlPanel::ShowInstallation(const GUID& installation) {
  installation_ = installation;
  // A new installation forgets the previous one's lightness, so the switch turns back on to 100
  // until this installation is switched off while lit.
  lightnessBeforeOff_ = 100;
  Refresh();
}

// The controls show the installation's values; moving them by hand is what sends.
void CLuventoLiveControlPanel::Refresh() {
  refreshing_ = true;
  const CLuventoInstallation* installation = Installation();
  for (auto& [type, slider] : sliders_) {
    // Blocking signals keeps setRange and setValue from firing valueChanged, which would write the
    // loaded value back to the box.
    const QSignalBlocker quiet(slider);
    const CLuventoDataPoint* point = installation ? installation->GetDataPointByType(type) : nullptr;
    // A quantity the installation lacks leaves its slider as it was.
    if (!point) continue;
    slider->setRange(static_cast<int>(point->GetMinimum()), static_cast<int>(point->GetMaximum()));
    // The integer slider shows rounded values, so 42.6 appears as 43; the tooltip keeps the
    // point's own text and unit.
    slider->setValue(static_cast<int>(std::lround(point->GetValue())));
    slider->setToolTip(QString::fromStdString(point->GetValueText() + " " + point->GetUnit()));
  }
  const CLuventoDataPoint* lightness = installation ? installation->GetDataPointByType(LuventoTypeLightness) : nullptr;
  {
    const QSignalBlocker quiet(on_);
    // The switch shows on for any lightness above 0.
    on_->setChecked(lightness && lightness->GetValue() > 0);
  }
  refreshing_ = false;
  FollowConnection();
  RefreshSequenceLine();
}

void CLuventoLiveControlPanel::FollowConnection() {
  const CLuventoInstallation* installation = Installation();
  const bool connected = installation && installation->IsConnected();
  for (auto& [type, slider] : sliders_)
    slider->setEnabled(connected && installation->GetDataPointByType(type)->CanWrite());
  on_->setEnabled(connected && installation->GetDataPointByType(LuventoTypeLightness)->CanWrite());
  // All off needs a project with at least one installation and a connected document, whatever is
  // selected.
  const bool connectedAny =
      document_->HasProject() && document_->GetInstallations().GetCount() > 0 && document_->IsConnected();
  allOff_->setEnabled(connectedAny);
  QString title =
      installation ? QString::fromStdString(installation->GetName()) : QStringLiteral("No installation selected");
  if (installation && !connected) title += QStringLiteral(" (not connected: the controls send once it is)");
  // The label is set only when its text differs, since this runs on every timer tick.
  if (title_->text() != title) title_->setText(title);
}

void CLuventoLiveControlPanel::RefreshSequenceLine() {
  const auto progress = installation_.IsNull() ? std::nullopt : document_->GetSequenceProgress(installation_);
  if (!progress) {
    sequence_->setText(installation_.IsNull() ? QString() : QStringLiteral("No sequence playing"));
    return;
  }
  const QString name = QString::fromStdString(std::filesystem::path(progress->file).filename().string());
  // Step 0 means the first step has not started yet: with 5 steps it reads "waiting for step 1 of
  // 5".
  const QString step = progress->step == 0 ? QStringLiteral("waiting for step 1 of %1").arg(progress->count)
                                           : QStringLiteral("step %1 of %2").arg(progress->step).arg(progress->count);
  // Paused outranks the countdown. Without a time to the next step, the current step is shown as
  // holding.
  const QString next = progress->paused          ? QStringLiteral("paused until every box is connected")
                       : progress->secondsToNext ? QStringLiteral("next in %1 s").arg(*progress->secondsToNext)
                                                 : QStringLiteral("the step holds for ever");
  sequence_->setText(QStringLiteral("Sequence '%1': %2, %3").arg(name, step, next));
}

void CLuventoLiveControlPanel::SliderMoved(int luventoType, int value) {
  // Moves made while Refresh loads values are dropped; only the user's movements send.
  if (refreshing_) return;
  CLuventoInstallation* installation = Installation();
  if (!installation) return;
  // The slider's integer position is written through the document as the data point's new value.
  document_->WriteValue(installation->GetDataPointByType(luventoType)->GetGid(), value);
}

void CLuventoLiveControlPanel::SwitchToggled(bool on) {
  CLuventoInstallation* installation = Installation();
  if (refreshing_ || !installation) return;
  CLuventoDataPoint* lightness = installation->GetDataPointByType(LuventoTypeLightness);
  // Switching off from 60 remembers 60, and switching on writes 60 again. Switching off from 0
  // keeps the earlier memory.
  if (!on && lightness->GetValue() > 0) lightnessBeforeOff_ = lightness->GetValue();
  document_->WriteValue(lightness->GetGid(), on ? lightnessBeforeOff_ : 0);
}

void CLuventoLiveControlPanel::AllOff() {
  CLuventoInstallationMgr& all = document_->GetInstallations();
  int unreached = 0;
  for (int i = 0; i < all.GetCount(); ++i) {
    CLuventoInstallation* installation = all.GetAt(i);
    if (!installation) continue;
    const CLuventoDataPoint* lightness = installation->GetDataPointByType(LuventoTypeLightness);
    // A box that is not connected, or whose lightness may not be written, keeps its light.
    if (!installation->IsConnected() || !document_->WriteValue(lightness->GetGid(), 0)) ++unreached;
  }
  // The note clears when every installation took the order. Two failures out of five read "2 of 5
  // installations could not be sent".
  note_->setText(unreached == 0 ? QString()
                                : QStringLiteral("All off: %1 of %2 installations could not be sent the order "
                                                 "(not connected, or their lightness may not be written).")
                                      .arg(unreached)
                                      .arg(all.GetCount()));
}

void CLuventoLiveControlPanel::OnUpdate(ISubject*, IMessage* message) {
  // A message without the update interface is ignored.
  auto* update = static_cast<CUpdateMessage*>(message ? message->QueryGuid(CUpdateMessage::CLSID) : nullptr);
  if (!update) return;
  switch (update->GetType()) {
    case CUpdateMessage::kShowInstallation:
      ShowInstallation(update->GetFirstGuid());
      break;
    case CUpdateMessage::kProjectSelected:
    case CUpdateMessage::kSelectionLost:
    case CUpdateMessage::kEverythingChanged:
      // Project switches, a lost selection and wholesale changes all drop the selection, which
      // also resets the remembered lightness.
      ShowInstallation(GUID_NULL);
      break;
    case CUpdateMessage::kDataPointChanged:
      // Only a change whose first GUID is the shown installation refreshes the controls.
      if (update->GetFirstGuid() == installation_) Refresh();
      break;
    default:
      break;
  }
}
