#pragma once
// A wake-up that one thread raises and an event loop watches: an eventfd that reads as
// readable while raised. Raising is safe from any thread and never blocks.
class CEventSignal {
 public:
  CEventSignal();
  ~CEventSignal();
  CEventSignal(const CEventSignal&) = delete;
  CEventSignal& operator=(const CEventSignal&) = delete;

  void Raise();
  // Lowers the signal; true when it was raised.
  bool Clear();
  // For poll() or a socket notifier; -1 when the kernel refused the descriptor.
  int Fd() const { return fd_; }

 private:
  int fd_;
};
