// The waiting messages and the workers that run the callback on them. A worker only ever sees a complete
// message, and hands every message back to the I/O thread, answered or not.
#include <new>

#include "pipe_path.h"
#include "server.h"

namespace ipcqueue {
namespace {

// A worker that finds nothing to do for this long ends.
constexpr DWORD IdleWorkerTimeoutMs = 30000;

}  // namespace

bool Server::Enqueue(Connection* connection) {
  bool startWorker = false;
  AcquireSRWLockExclusive(&lock_);
  bool accepted = !closed_ && waiting_.size() < MaxWaitingMessages;
  if (accepted) {
    try {
      waiting_.push_back(connection);
    } catch (...) {
      accepted = false;
    }
  }
  if (accepted && idleWorkers_ < waiting_.size() && workers_ < MaxWorkerThreads) {
    ++workers_;
    startWorker = true;
  }
  ReleaseSRWLockExclusive(&lock_);
  if (!accepted) return false;
  WakeConditionVariable(&workAvailable_);
  if (!startWorker) return true;
  auto* start = new (std::nothrow) ThreadStart{shared_from_this(), nullptr};
  HANDLE thread = start ? CreateThread(nullptr, 0, WorkerThreadMain, start, 0, nullptr) : nullptr;
  if (thread) {
    CloseHandle(thread);
    return true;
  }
  delete start;
  AcquireSRWLockExclusive(&lock_);
  --workers_;  // the waiting message stays for a running worker
  ReleaseSRWLockExclusive(&lock_);
  return true;
}

std::deque<Connection*> Server::DropWaiting() {
  std::deque<Connection*> dropped;
  AcquireSRWLockExclusive(&lock_);
  closed_ = true;
  dropped.swap(waiting_);
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&workAvailable_);
  return dropped;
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
    Connection* connection = waiting_.front();
    waiting_.pop_front();
    ReleaseSRWLockExclusive(&lock_);
    Serve(connection);
    // The I/O thread runs until every connection has come back, so the port is there to take it.
    PostQueuedCompletionStatus(port_, 0, AnswerKey, &connection->overlapped);
  }
}

void Server::Serve(Connection* connection) {
  try {
    connection->answer.assign(connection->answerLength, '\0');
    callback_(name_.c_str(), connection->message.data() + MessageHeaderBytes,
              connection->received - MessageHeaderBytes, connection->answer.data(), connection->answerLength);
    connection->answered = true;
  } catch (...) {
    // Out of memory, or a failed callback: no answer is sent.
  }
}

}  // namespace ipcqueue
