/*
 * A dialog with one check box for connecting the boxes when the project opens. The setter and
 * getter work on the check box directly, so the getter reports the box as the user left it, even
 * after Cancel; OK and Cancel only close the dialog.
 */
#include "ui/editor/DlgLuventoSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "ui/editor/LuventoEditDialogControls.h"

CDlgLuventoSettings::CDlgLuventoSettings(QWidget* parent)
    : CKelDialog(parent),
      connectAtStart_(new QCheckBox(QStringLiteral("Connect to the boxes automatically when the project is opened"))) {
  setWindowTitle(QStringLiteral("Luvento Settings"));
  CLuventoEditDialogControls::Tag(*connectAtStart_, IDC_CONNECT_AT_START);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(connectAtStart_);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CDlgLuventoSettings::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CDlgLuventoSettings::reject);
}

void CDlgLuventoSettings::SetConnectAtStart(bool connectAtStart) { connectAtStart_->setChecked(connectAtStart); }

bool CDlgLuventoSettings::GetConnectAtStart() const { return connectAtStart_->isChecked(); }
