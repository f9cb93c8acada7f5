// Sending one message to a queue and taking its answer, all within one time-out.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ipcqueue.h"
#include "pipe_path.h"

namespace ipcqueue {
namespace {

class Deadline {
 public:
  explicit Deadline(DWORD timeoutMs) : end_(GetTickCount64() + timeoutMs) {}
  DWORD Remaining() const {
    ULONGLONG now = GetTickCount64();
    return now >= end_ ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(end_ - now, INFINITE - 1));
  }

 private:
  ULONGLONG end_;
};

HANDLE Connect(const std::wstring& pipePath, const Deadline& deadline) {
  for (;;) {
    // Identification only: the server learns who sends but cannot act as the sender.
    HANDLE pipe = CreateFileW(pipePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    if (GetLastError() != ERROR_PIPE_BUSY) return INVALID_HANDLE_VALUE;  // nobody serves the queue
    DWORD remaining = deadline.Remaining();
    if (remaining == 0) return INVALID_HANDLE_VALUE;
    if (!WaitNamedPipeW(pipePath.c_str(), std::min<DWORD>(remaining, 50))) {
      DWORD error = GetLastError();
      if (error != ERROR_SEM_TIMEOUT && error != ERROR_PIPE_BUSY) return INVALID_HANDLE_VALUE;
    }
  }
}

bool Transfer(HANDLE pipe, HANDLE event, bool write, void* buffer, DWORD length, DWORD& transferred,
              const Deadline& deadline) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  ResetEvent(event);
  BOOL done = write ? WriteFile(pipe, buffer, length, &transferred, &overlapped)
                    : ReadFile(pipe, buffer, length, &transferred, &overlapped);
  if (!done) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(event, deadline.Remaining()) != WAIT_OBJECT_0) {
      CancelIo(pipe);
      GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
      return false;
    }
  }
  return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) != FALSE;
}

}  // namespace

bool SendIpcMessage(const char* name, const void* message, DWORD messageLength, void* answer, DWORD answerLength,
                    DWORD timeoutMs) {
  if ((message == nullptr && messageLength != 0) || (answer == nullptr && answerLength != 0)) return false;
  if (messageLength > 0xFFFFFFFF - MessageHeaderBytes) return false;
  std::wstring pipePath = PipePathOfQueue(name);
  if (pipePath.empty()) return false;

  uint32_t wanted = std::max<uint32_t>(answerLength, MinAnswerBytes);
  std::vector<char> packet;
  std::vector<char> received;
  try {
    packet.resize(MessageHeaderBytes + static_cast<size_t>(messageLength));
    received.resize(wanted);
  } catch (...) {
    return false;
  }
  memcpy(packet.data(), &wanted, sizeof wanted);
  if (messageLength != 0) memcpy(packet.data() + MessageHeaderBytes, message, messageLength);

  Deadline deadline(timeoutMs);
  HANDLE pipe = Connect(pipePath, deadline);
  if (pipe == INVALID_HANDLE_VALUE) return false;
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD mode = PIPE_READMODE_MESSAGE;
  DWORD transferred = 0;
  bool answered = event != nullptr && SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
                  Transfer(pipe, event, true, packet.data(), static_cast<DWORD>(packet.size()), transferred,
                           deadline) &&
                  transferred == packet.size() &&
                  Transfer(pipe, event, false, received.data(), wanted, transferred, deadline) &&
                  transferred == wanted;
  if (event) CloseHandle(event);
  CloseHandle(pipe);
  if (answered && answerLength != 0) memcpy(answer, received.data(), answerLength);
  return answered;
}

}  // namespace ipcqueue
