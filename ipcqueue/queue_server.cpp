// Serving a queue: one accepting thread hands connected pipe instances to a bounded list of waiting
// messages, which up to MaxWorkerThreads workers serve. Closing stops accepting and drops the waiting
// messages at once; workers inside a callback finish on their own, holding the server alive.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ipcqueue.h"
#include "pipe_path.h"

namespace ipcqueue {
namespace {

// A sender that connects must send its message, and take its answer, within this time.
constexpr DWORD SenderStepTimeoutMs = 5000;
// A worker that finds nothing to do for this long ends.
constexpr DWORD IdleWorkerTimeoutMs = 30000;

class Server : public std::enable_shared_from_this<Server> {
 public:
  Server(std::string name, std::wstring pipePath, IpcCallback callback)
      : name_(std::move(name)), pipePath_(std::move(pipePath)), callback_(callback) {}
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool Start();
  void Close();

 private:
  HANDLE CreateInstance() const;
  void AcceptLoop(HANDLE firstInstance);
  void Enqueue(HANDLE pipe);
  void WorkerLoop();
  void Serve(HANDLE pipe);
  bool IsClosed();

  static DWORD WINAPI AcceptThreadMain(void* parameter);
  static DWORD WINAPI WorkerThreadMain(void* parameter);

  const std::string name_;
  const std::wstring pipePath_;
  const IpcCallback callback_;
  HANDLE stopEvent_ = nullptr;
  HANDLE acceptThread_ = nullptr;

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE workAvailable_ = CONDITION_VARIABLE_INIT;
  std::deque<HANDLE> waiting_;
  DWORD workers_ = 0;
  DWORD idleWorkers_ = 0;
  bool closed_ = false;
};

// A thread's own reference to the server, passed through the thread start parameter.
struct ThreadStart {
  std::shared_ptr<Server> server;
  HANDLE firstInstance;
};

// Waits for an overlapped operation on `pipe`; cancels it when it does not finish in time.
bool FinishOverlapped(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, DWORD& transferred, DWORD timeoutMs,
                      bool& moreData) {
  moreData = false;
  if (!started) {
    DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA) {
      moreData = true;
      return false;
    }
    if (error != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(overlapped.hEvent, timeoutMs) != WAIT_OBJECT_0) {
      CancelIo(pipe);
      GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
      return false;
    }
  }
  if (GetOverlappedResult(pipe, &overlapped, &transferred, FALSE)) return true;
  moreData = GetLastError() == ERROR_MORE_DATA;
  return false;
}

class OverlappedEvent {
 public:
  OverlappedEvent() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~OverlappedEvent() {
    if (event_) CloseHandle(event_);
  }
  OverlappedEvent(const OverlappedEvent&) = delete;
  OverlappedEvent& operator=(const OverlappedEvent&) = delete;
  bool valid() const { return event_ != nullptr; }
  OVERLAPPED Fresh() const {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    ResetEvent(event_);
    return overlapped;
  }

 private:
  HANDLE event_;
};

Server::~Server() {
  for (HANDLE pipe : waiting_) CloseHandle(pipe);
  if (acceptThread_) CloseHandle(acceptThread_);
  if (stopEvent_) CloseHandle(stopEvent_);
}

HANDLE Server::CreateInstance() const {
  // Default security: the creator, administrators and the system may send; nobody from another machine.
  return CreateNamedPipeW(pipePath_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                          PIPE_UNLIMITED_INSTANCES, MaxMessageBytes, MessageHeaderBytes + MaxMessageBytes, 0,
                          nullptr);
}

bool Server::Start() {
  stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stopEvent_) return false;
  // The first instance exists before Start returns, so a sender may connect at once.
  HANDLE first = CreateInstance();
  if (first == INVALID_HANDLE_VALUE) return false;
  auto* start = new (std::nothrow) ThreadStart{shared_from_this(), first};
  if (start) acceptThread_ = CreateThread(nullptr, 0, AcceptThreadMain, start, 0, nullptr);
  if (!acceptThread_) {
    delete start;
    CloseHandle(first);
    return false;
  }
  return true;
}

void Server::Close() {
  SetEvent(stopEvent_);
  // The accepting thread only waits for a connection or the stop event, so this wait is short.
  WaitForSingleObject(acceptThread_, SenderStepTimeoutMs);
  std::deque<HANDLE> dropped;
  AcquireSRWLockExclusive(&lock_);
  closed_ = true;
  dropped.swap(waiting_);
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&workAvailable_);
  for (HANDLE pipe : dropped) CloseHandle(pipe);
}

bool Server::IsClosed() {
  AcquireSRWLockShared(&lock_);
  bool closed = closed_;
  ReleaseSRWLockShared(&lock_);
  return closed;
}

DWORD WINAPI Server::AcceptThreadMain(void* parameter) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  try {
    start->server->AcceptLoop(start->firstInstance);
  } catch (...) {
    // Out of memory: the queue stops accepting; senders see it as not served.
  }
  return 0;
}

void Server::AcceptLoop(HANDLE pipe) {
  OverlappedEvent connected;
  while (connected.valid() && pipe != INVALID_HANDLE_VALUE) {
    OVERLAPPED overlapped = connected.Fresh();
    bool isConnected = ConnectNamedPipe(pipe, &overlapped) != FALSE;
    DWORD error = isConnected ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_PIPE_CONNECTED) {
      isConnected = true;
    } else if (error == ERROR_IO_PENDING) {
      HANDLE events[2] = {stopEvent_, overlapped.hEvent};
      DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
      DWORD ignored = 0;
      if (which != WAIT_OBJECT_0 + 1) CancelIo(pipe);
      isConnected = GetOverlappedResult(pipe, &overlapped, &ignored, TRUE) != FALSE;
    }
    if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) break;
    // The next instance exists before this one can end: a name without any instance would tell senders
    // that nobody serves the queue.
    HANDLE next = CreateInstance();
    // Out of pipe instances for a moment: try again until stopped.
    while (next == INVALID_HANDLE_VALUE && WaitForSingleObject(stopEvent_, 100) == WAIT_TIMEOUT) {
      next = CreateInstance();
    }
    if (isConnected) {
      Enqueue(pipe);
    } else {
      CloseHandle(pipe);  // a sender that left before it was accepted
    }
    pipe = next;
  }
  if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
}

void Server::Enqueue(HANDLE pipe) {
  bool startWorker = false;
  bool refused = false;
  AcquireSRWLockExclusive(&lock_);
  if (closed_ || waiting_.size() >= MaxWaitingMessages) {
    refused = true;
  } else {
    try {
      waiting_.push_back(pipe);
    } catch (...) {
      refused = true;
    }
    if (!refused && idleWorkers_ < waiting_.size() && workers_ < MaxWorkerThreads) {
      ++workers_;
      startWorker = true;
    }
  }
  ReleaseSRWLockExclusive(&lock_);
  if (refused) {
    CloseHandle(pipe);  // the sender sees its connection end without an answer
    return;
  }
  WakeConditionVariable(&workAvailable_);
  if (!startWorker) return;
  auto* start = new (std::nothrow) ThreadStart{shared_from_this(), nullptr};
  HANDLE thread = start ? CreateThread(nullptr, 0, WorkerThreadMain, start, 0, nullptr) : nullptr;
  if (thread) {
    CloseHandle(thread);
    return;
  }
  delete start;
  AcquireSRWLockExclusive(&lock_);
  --workers_;  // the waiting message stays for a running worker
  ReleaseSRWLockExclusive(&lock_);
}

DWORD WINAPI Server::WorkerThreadMain(void* parameter) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  start->server->WorkerLoop();
  return 0;
}

void Server::WorkerLoop() {
  for (;;) {
    AcquireSRWLockExclusive(&lock_);
    while (waiting_.empty() && !closed_) {
      ++idleWorkers_;
      BOOL woken = SleepConditionVariableSRW(&workAvailable_, &lock_, IdleWorkerTimeoutMs, 0);
      --idleWorkers_;
      if (!woken && waiting_.empty()) break;
    }
    if (waiting_.empty()) {
      --workers_;
      ReleaseSRWLockExclusive(&lock_);
      return;
    }
    HANDLE pipe = waiting_.front();
    waiting_.pop_front();
    ReleaseSRWLockExclusive(&lock_);
    Serve(pipe);
    CloseHandle(pipe);
  }
}

void Server::Serve(HANDLE pipe) {
  OverlappedEvent done;
  std::vector<char> message;
  try {
    message.resize(MessageHeaderBytes + MaxMessageBytes + 1);
  } catch (...) {
    return;
  }
  if (!done.valid()) return;
  OVERLAPPED overlapped = done.Fresh();
  DWORD received = 0;
  bool moreData = false;
  BOOL started = ReadFile(pipe, message.data(), MessageHeaderBytes + MaxMessageBytes, &received, &overlapped);
  // An oversized message (more data than the buffer) or one without its header is refused.
  if (!FinishOverlapped(pipe, overlapped, started, received, SenderStepTimeoutMs, moreData)) return;
  if (received < MessageHeaderBytes) return;
  uint32_t answerLength = 0;
  memcpy(&answerLength, message.data(), sizeof answerLength);
  if (answerLength > MaxMessageBytes) return;
  answerLength = std::max<uint32_t>(answerLength, MinAnswerBytes);
  if (IsClosed()) return;

  DWORD messageLength = received - MessageHeaderBytes;
  message[received] = '\0';
  std::vector<char> answer;
  try {
    answer.assign(answerLength, '\0');
  } catch (...) {
    return;
  }
  try {
    callback_(name_.c_str(), message.data() + MessageHeaderBytes, messageLength, answer.data(), answerLength);
  } catch (...) {
    return;  // a failed callback sends no answer
  }

  overlapped = done.Fresh();
  DWORD written = 0;
  started = WriteFile(pipe, answer.data(), answerLength, &written, &overlapped);
  if (!FinishOverlapped(pipe, overlapped, started, written, SenderStepTimeoutMs, moreData)) return;
  // Closing our end before the sender has read could drop the answer: wait until the sender leaves.
  char ignored = 0;
  overlapped = done.Fresh();
  started = ReadFile(pipe, &ignored, 1, &received, &overlapped);
  FinishOverlapped(pipe, overlapped, started, received, SenderStepTimeoutMs, moreData);
}

// The queues this process serves, by name (pipe names ignore letter case, so the key is the pipe path
// in lower case).
SRWLOCK registryLock = SRWLOCK_INIT;
std::map<std::wstring, std::shared_ptr<Server>>& Served() {
  static auto* served = new std::map<std::wstring, std::shared_ptr<Server>>;  // outlives every thread
  return *served;
}

std::wstring KeyOf(std::wstring pipePath) {
  for (wchar_t& c : pipePath) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return pipePath;
}

}  // namespace

bool OpenIpcQueue(const char* name, IpcCallback callback) {
  std::wstring pipePath = PipePathOfQueue(name);
  if (pipePath.empty() || callback == nullptr) return false;
  bool opened = false;
  AcquireSRWLockExclusive(&registryLock);
  try {
    auto [entry, isNew] = Served().try_emplace(KeyOf(pipePath));
    if (isNew) {
      try {
        entry->second = std::make_shared<Server>(name, pipePath, callback);
        opened = entry->second->Start();
      } catch (...) {
      }
      if (!opened) Served().erase(entry);
    }
  } catch (...) {
  }
  ReleaseSRWLockExclusive(&registryLock);
  return opened;
}

void CloseIpcQueue(const char* name) {
  std::wstring pipePath = PipePathOfQueue(name);
  if (pipePath.empty()) return;
  std::shared_ptr<Server> server;
  AcquireSRWLockExclusive(&registryLock);
  try {
    auto found = Served().find(KeyOf(pipePath));
    if (found != Served().end()) {
      server = std::move(found->second);
      Served().erase(found);
    }
  } catch (...) {
  }
  ReleaseSRWLockExclusive(&registryLock);
  if (server) server->Close();
}

}  // namespace ipcqueue
