#pragma once
// SIGTERM, SIGINT and SIGHUP (logout, shutdown, kill, a closed terminal) as a request on
// the event loop: the handler only writes one byte into a pipe, and the loop reads it
// and emits StopRequested, so that the program closes as the user's quit does.
#include <QObject>

class QSocketNotifier;

class CLuventoStopSignals : public QObject {
  Q_OBJECT
 public:
  explicit CLuventoStopSignals(QObject* parent = nullptr);
  ~CLuventoStopSignals() override;

  // False when the pipe or a handler could not be set up (the signals then end the
  // process as before).
  bool IsActive() const { return notifier_ != nullptr; }

 signals:
  void StopRequested(int signal);

 private:
  void Drain();

  QSocketNotifier* notifier_ = nullptr;
};
