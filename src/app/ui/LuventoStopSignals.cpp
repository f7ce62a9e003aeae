#include "app/ui/LuventoStopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// One pipe per process; the handler may only touch what is async-signal-safe.
int pipeFds[2] = {-1, -1};

extern "C" void OnStopSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t written = ::write(pipeFds[1], &byte, 1);  // a full pipe already holds a request
  errno = saved;
}

}  // namespace

CLuventoStopSignals::CLuventoStopSignals(QObject* parent) : QObject(parent) {
  if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals)
    if (::sigaction(signal, &action, nullptr) != 0) return;
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

CLuventoStopSignals::~CLuventoStopSignals() {
  // Back to the default: after the windows are gone a signal simply ends the process.
  for (int signal : kSignals) ::signal(signal, SIG_DFL);
}

void CLuventoStopSignals::Drain() {
  unsigned char byte = 0;
  int last = 0;
  while (::read(pipeFds[0], &byte, 1) == 1) last = byte;
  if (last) emit StopRequested(last);
}
