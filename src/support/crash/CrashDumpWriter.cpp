/*
 * Writes the crash dump as a sequence of typed records through one file descriptor: Begin writes a
 * header with a zero length, Append adds payload bytes, and End pads to eight bytes and patches
 * the real length into the header. Write drives the fixed order signal, registers, FP state,
 * stack, code, memory map, end. After any failed write every later Append and End does nothing, so
 * the file ends wherever writing stopped.
 */
#include "support/crash/CrashDumpWriter.h"

#include <errno.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "support/crash/CrashMaps.h"
#include "support/crash/CrashMemory.h"

namespace {

struct RecordHeader {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint64_t length;
};
static_assert(sizeof(RecordHeader) == 16);

struct SignalRecord {
  std::uint32_t signal;
  std::int32_t code;
  std::int32_t error;
  std::uint32_t pid;
  std::uint32_t tid;
  std::uint32_t reserved;
  std::uint64_t faultAddress;
  std::uint64_t instructionPointer;
  std::uint64_t stackPointer;
  std::int64_t time;
  char machine[16];
};
static_assert(sizeof(SignalRecord) == 72);

}  // namespace

void CCrashDumpWriter::Append(const void* bytes, std::size_t length) {
  const char* p = static_cast<const char*>(bytes);
  while (length && !failed_) {
    const ssize_t written = write(fd_, p, length);
    // An interrupted write is retried; zero or an error marks the writer failed.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      return;
    }
    p += written;
    length -= static_cast<std::size_t>(written);
    offset_ += static_cast<std::uint64_t>(written);
    payload_ += static_cast<std::uint64_t>(written);
  }
}

void CCrashDumpWriter::Begin(std::uint32_t type) {
  recordAt_ = offset_;
  const RecordHeader header{type, 0, 0};
  Append(&header, sizeof header);
  // Append counted the header itself into payload_, so the count restarts here for the payload.
  payload_ = 0;
}

// The length is known only now (memory may end early): patch it into the header.
void CCrashDumpWriter::End() {
  // Taken before padding: a payload of 108 bytes gets 4 zeros, but its header says 108.
  const std::uint64_t length = payload_;
  static const char kZeros[8] = {};
  if (length % 8) Append(kZeros, 8 - length % 8);
  if (failed_) return;
  // pwrite leaves the descriptor's offset at the file's end, so the next record follows on.
  if (pwrite(fd_, &length, sizeof length, static_cast<off_t>(recordAt_ + 8)) != sizeof length) failed_ = true;
}

void CCrashDumpWriter::WriteMemory(std::uint64_t address, std::uint64_t length) {
  Begin(kMemory);
  Append(&address, sizeof address);
  char chunk[4096];
  for (std::uint64_t done = 0; done < length && !failed_;) {
    const std::size_t want = length - done < sizeof chunk ? static_cast<std::size_t>(length - done) : sizeof chunk;
    const std::size_t got = memory_.Read(address + done, chunk, want);
    Append(chunk, got);
    done += got;
    // A short read ends the record, so its bytes stay contiguous from the address; the stack's
    // 65,664 bytes go as 16 chunks of 4096 and one of 128 when all are readable.
    if (got < want) break;
  }
  End();
}

void CCrashDumpWriter::WriteMemoryMap() {
  Begin(kMemoryMap);
  CCrashMaps::ForEach([this](const CrashMapping& m) {
    Append(m.line, m.lineLength);
    Append("\n", 1);
    return !failed_;
  });
  End();
}

void CCrashDumpWriter::Write(const siginfo_t& info, const CCrashContext& context, int savedErrno) {
  if (fd_ < 0) return;
  const struct {
    char magic[8];
    std::uint32_t version;
    std::uint32_t size;
  } header{{'K', 'E', 'L', 'C', 'D', 'U', 'M', 'P'}, kVersion, 16};
  Append(&header, sizeof header);

  SignalRecord signal{};
  signal.signal = static_cast<std::uint32_t>(info.si_signo);
  signal.code = info.si_code;
  signal.error = savedErrno;
  signal.pid = static_cast<std::uint32_t>(getpid());
  signal.tid = static_cast<std::uint32_t>(syscall(SYS_gettid));
  signal.faultAddress = reinterpret_cast<std::uint64_t>(info.si_addr);
  signal.instructionPointer = context.InstructionPointer();
  signal.stackPointer = context.StackPointer();
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  signal.time = now.tv_sec;
  const char* machine = CCrashContext::MachineName();
  // At most 15 characters, so the array zeroed above keeps a terminator.
  for (std::size_t i = 0; machine[i] && i < sizeof signal.machine - 1; ++i) signal.machine[i] = machine[i];
  Begin(kSignal);
  Append(&signal, sizeof signal);
  End();

  std::size_t bytes = 0;
  if (const void* registers = context.GeneralRegisters(bytes)) {
    Begin(kRegisters);
    Append(registers, bytes);
    End();
  }
  if (const void* fp = context.FloatingPointState(bytes)) {
    Begin(kFpState);
    Append(fp, bytes);
    End();
  }
  // The stack record may stop early at the end of the stack's mapping. After a stack
  // overflow the pointer lies below the stack: the record starts at the next page.
  std::uint64_t stackFrom = signal.stackPointer - kRedZone;
  char probe;
  // Whichever start is chosen, the record asks for the same 65,664 bytes.
  if (memory_.Read(stackFrom, &probe, 1) == 0) stackFrom = memory_.ReadableFrom(signal.stackPointer, kStackBytes, pageSize_);
  WriteMemory(stackFrom, kRedZone + kStackBytes);
  WriteMemory(signal.instructionPointer - kCodeBytes / 2, kCodeBytes);
  WriteMemoryMap();
  Begin(kEnd);
  End();
}
