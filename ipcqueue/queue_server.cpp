// Serving a queue by name: starting and closing a server (its parts are described in server.h). Closing
// stops accepting and drops the waiting messages at once; callbacks in progress finish on their own and
// still answer, holding the server alive.
#include <map>
#include <memory>
#include <new>
#include <string>

#include "pipe_path.h"
#include "server.h"

namespace ipcqueue {
namespace {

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

Server::~Server() {
  if (ioThread_) CloseHandle(ioThread_);
  if (acceptingStopped_) CloseHandle(acceptingStopped_);
  if (port_) CloseHandle(port_);
}

bool Server::Start() {
  port_ = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  acceptingStopped_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!port_ || !acceptingStopped_) return false;
  // The first instance exists before Start returns, so a sender may connect at once.
  HANDLE first = CreateInstance();
  if (first == INVALID_HANDLE_VALUE) return false;
  auto* start = new (std::nothrow) ThreadStart{shared_from_this(), first};
  if (start) ioThread_ = CreateThread(nullptr, 0, IoThreadMain, start, 0, nullptr);
  if (!ioThread_) {
    delete start;
    CloseHandle(first);
    return false;
  }
  return true;
}

void Server::Close() {
  // The I/O thread never blocks but in its wait on the port, so this wait is short.
  if (PostQueuedCompletionStatus(port_, 0, StopKey, nullptr)) {
    WaitForSingleObject(acceptingStopped_, SenderStepTimeoutMs);
  }
}

bool OpenIpcQueue(const char* name, IpcCallback callback, DWORD senderStepTimeoutMs) {
  std::wstring pipePath = PipePathOfQueue(name);
  if (pipePath.empty() || callback == nullptr) return false;
  bool opened = false;
  AcquireSRWLockExclusive(&registryLock);
  try {
    auto [entry, isNew] = Served().try_emplace(KeyOf(pipePath));
    if (isNew) {
      try {
        entry->second = std::make_shared<Server>(name, pipePath, callback, senderStepTimeoutMs);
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
