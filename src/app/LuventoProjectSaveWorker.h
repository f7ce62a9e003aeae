#pragma once
// Makes the project text and writes the project file and its copy in the project folder
// on a thread of its own, from a copy of the project the main thread took: the main
// thread never makes the text nor waits for the disk between two changes. Snapshots handed over while one is being written are coalesced: only the
// newest waits, and an older one is never written after a newer one.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/LuventoEditPrjXMLSnapshot.h"

class CLuventoProjectSaveWorker {
 public:
  struct Snapshot {
    std::string file;        // the project file
    std::string reportCopy;  // its byte-for-byte copy in the project folder; empty: none
    CLuventoEditPrjXMLSnapshot project;
    std::string passwordKey;  // the key the file's passwords are enciphered with
  };

  CLuventoProjectSaveWorker();
  // Writes what still waits, then ends the thread.
  ~CLuventoProjectSaveWorker();
  CLuventoProjectSaveWorker(const CLuventoProjectSaveWorker&) = delete;
  CLuventoProjectSaveWorker& operator=(const CLuventoProjectSaveWorker&) = delete;

  // Replaces the snapshot that waits, if any.
  void Submit(Snapshot snapshot);
  // Drops the snapshot that waits (a newer save is about to be made on the caller's
  // thread) and waits for the one being written.
  void DropPendingAndWait();
  // Waits until every snapshot handed over is written or has failed.
  void WaitIdle();
  // The failures of the writes since the last call, as message texts, in their order.
  std::vector<std::string> TakeFailures();
  // How many snapshots were written to the disk so far.
  std::uint64_t WrittenCount() const;
  // Nothing waits or is being written, and the last write failed: what it held is on the
  // disk only once a newer snapshot is written.
  bool IdleAfterFailure() const;
  // How long the last snapshot took to make into text and write, in milliseconds.
  std::uint64_t LastWriteMs() const;

 private:
  void Run();
  void Write(const Snapshot& snapshot);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Snapshot> pending_;
  bool writing_ = false;
  bool stopping_ = false;
  std::uint64_t written_ = 0;
  bool lastFailed_ = false;
  std::uint64_t lastWriteMs_ = 0;
  std::vector<std::string> failures_;
  std::thread thread_;
};
