/*
 * One writer thread runs from construction to destruction around a single pending slot. Submit
 * overwrites the slot; Run takes it under the lock, marks writing, writes with the lock released,
 * then wakes the waiters. Write builds the text once, writes it to the project file and then to
 * the report copy, and records the duration, the count or the failure.
 */
#include "app/LuventoProjectSaveWorker.h"

#include <chrono>
#include <system_error>

#include "model/LuventoEditPrjXMLWriter.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"

CLuventoProjectSaveWorker::CLuventoProjectSaveWorker() : thread_([this] { Run(); }) {}

// Run returns on stopping only once nothing is pending, so a snapshot still waiting is written
// before join returns.
CLuventoProjectSaveWorker::~CLuventoProjectSaveWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void CLuventoProjectSaveWorker::Submit(Snapshot snapshot) {
  {
    std::lock_guard lock(mutex_);
    // Assigning replaces any older snapshot that was still waiting.
    pending_ = std::move(snapshot);
  }
  changed_.notify_all();
}

void CLuventoProjectSaveWorker::DropPendingAndWait() {
  std::unique_lock lock(mutex_);
  pending_.reset();
  // Only the write already in progress is waited for, since the pending snapshot is gone.
  changed_.wait(lock, [this] { return !writing_; });
}

void CLuventoProjectSaveWorker::WaitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !writing_ && !pending_; });
}

std::vector<std::string> CLuventoProjectSaveWorker::TakeFailures() {
  std::lock_guard lock(mutex_);
  return std::exchange(failures_, {});
}

std::uint64_t CLuventoProjectSaveWorker::WrittenCount() const {
  std::lock_guard lock(mutex_);
  return written_;
}

bool CLuventoProjectSaveWorker::IdleAfterFailure() const {
  std::lock_guard lock(mutex_);
  return lastFailed_ && !writing_ && !pending_;
}

std::uint64_t CLuventoProjectSaveWorker::LastWriteMs() const {
  std::lock_guard lock(mutex_);
  return lastWriteMs_;
}

void CLuventoProjectSaveWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The condition variable is shared with the waiting callers, so notify_all wakes both the
    // thread and them.
    changed_.wait(lock, [this] { return stopping_ || pending_; });
    if (!pending_) return;  // stopping, nothing left to write
    Snapshot snapshot = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    // Unlocked for the write, so that Submit and the queries do not wait for the disk.
    lock.unlock();
    Write(snapshot);
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

void CLuventoProjectSaveWorker::Write(const Snapshot& snapshot) {
  const auto started = std::chrono::steady_clock::now();
  std::error_code reason;
  std::string failure;
  const std::string text = CLuventoEditPrjXMLWriter(snapshot.passwordKey).BuildText(snapshot.project);
  // The copy is only tried once the main file was written; the failure message names the file and
  // the error's text.
  if (FAILED(CLuventoEditPrjXMLWriter::WriteSecretText(snapshot.file, text, &reason))) {
    failure = StrPrintfV(LoadResourceString(IDS_PROJECT_SAVE_FAILED).c_str(), snapshot.file.c_str(),
                         reason.message().c_str());
  } else if (!snapshot.reportCopy.empty() &&
             FAILED(CLuventoEditPrjXMLWriter::WriteSecretText(snapshot.reportCopy, text, &reason))) {
    failure = StrPrintfV(LoadResourceString(IDS_REPORT_COPY_FAILED).c_str(), snapshot.reportCopy.c_str(),
                         reason.message().c_str());
  }
  std::lock_guard lock(mutex_);
  // The duration covers building the text and both writes.
  lastWriteMs_ = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  lastFailed_ = !failure.empty();
  if (failure.empty()) {
    ++written_;
  } else {
    failures_.push_back(std::move(failure));
  }
}
