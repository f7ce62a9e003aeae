#pragma once
// One installation (Luvento box) of the open project in the group tree, known by GUID.
#include "platform/Guid.h"
#include "ui/shell/GroupTreeNode.h"

class CLuventoInstallation;

class CGroupTreeNodeMainGroup final : public CGroupTreeNode {
 public:
  // How the installation's box is reached: its node shows it beside the swatch.
  enum class Availability { kOnline = 0, kNotAnswering = 1, kNotConnected = 2 };
  static Availability AvailabilityOf(const CLuventoInstallation& installation);
  static QString AvailabilityText(Availability availability);

  CGroupTreeNodeMainGroup(CGroupTreeView& view, const GUID& installation)
      : CGroupTreeNode(view), installation_(installation) {}

  const GUID& GetInstallationGid() const { return installation_; }

  // The installation's name; "???" when the document no longer has it.
  void GetDisplayInfo(QString* text, int* image, int* selectedImage) const override;
  // Only with the edit right; the installation takes the text as its name.
  void Rename(const QString& text) override;
  bool GetEditText(QString* text) const override;
  // The right pane shows the installation's grid, then the views hear of it.
  void OnSelected() override;
  void OnDeselected() override;
  void OnContextMenu(const QPoint& globalPos) override;
  // The image with a swatch of the installation's colour in its lower right corner.
  QVariant data(int column, int role) const override;

 private:
  CLuventoInstallation* Find() const;

  GUID installation_;
};
