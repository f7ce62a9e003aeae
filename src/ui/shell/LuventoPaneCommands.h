#pragma once
// Commands a right pane of the main frame handles itself (the data point grid's "Redo",
// "Copy" and "Paste"). The frame asks the pane in its right column, when the pane
// implements this, before it gives up on a command.
class ILuventoPaneCommands {
 public:
  virtual ~ILuventoPaneCommands() = default;
  // Whether the pane handles the command and its rule holds now.
  virtual bool IsPaneCommandEnabled(unsigned id) const = 0;
  // Runs the command; called only while it is enabled.
  virtual void OnPaneCommand(unsigned id) = 0;
};
