#pragma once
// What an installation tells the fade running on it: every write that reaches it by
// another road (the grid, the station, a sequence step, a stop) ends the fade where it
// stands for the quantities written, so that the fade never undoes a newer value.
class CLuventoInstallation;

class ILuventoFadeWatch {
 public:
  virtual ~ILuventoFadeWatch() = default;
  // type: the quantity written (1..12); the "Start sequence" switch ends every quantity's.
  virtual void WriteArrived(CLuventoInstallation& installation, int type) = 0;
};
