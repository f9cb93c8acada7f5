// The I/O thread: accepts senders, reads their messages, writes answers and ends connections, all through
// one completion port, so no sender can hold a thread by sending slowly or not at all.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "pipe_path.h"
#include "server.h"

namespace ipcqueue {
namespace {

// Instances waiting for a sender at once: enough for a burst of senders; few enough that a flood of
// connections waits for a free instance on the senders' side rather than in this thread's backlog,
// where a well-behaved message would wait behind it.
constexpr DWORD ListeningInstances = 4;
// When no new instance can be made, the next try comes after this long.
constexpr DWORD ListenRetryMs = 100;
// The first read takes the header and a message of the usual size; a longer one is read on demand, so
// a connection that sends nothing holds no large buffer.
constexpr DWORD FirstReadBytes = 1024;

// True when the operation just started will report through the port: it is pending or already done. A
// message longer than the buffer counts as done (its completion says so); any other failure reports
// nothing.
bool WillComplete(BOOL started) {
  if (started) return true;
  DWORD error = GetLastError();
  return error == ERROR_IO_PENDING || error == ERROR_MORE_DATA;
}

}  // namespace

DWORD WINAPI Server::IoThreadMain(void* parameter) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  start->server->IoLoop(start->firstInstance);
  return 0;
}

HANDLE Server::CreateInstance() const {
  // Default security: the creator, administrators and the system may send; nobody from another machine.
  return CreateNamedPipeW(pipePath_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                          PIPE_UNLIMITED_INSTANCES, MaxMessageBytes, MessageHeaderBytes + MaxMessageBytes, 0,
                          nullptr);
}

void Server::IoLoop(HANDLE firstInstance) {
  try {
    Connection* first = Adopt(firstInstance);
    if (first) Listen(first);
    FillListeners();
    while (!stopping_ || !connections_.empty()) {
      // Completions come in batches: under a flood of connections this thread stays ahead of them.
      OVERLAPPED_ENTRY entries[64];
      ULONG count = 0;
      if (!GetQueuedCompletionStatusEx(port_, entries, ARRAYSIZE(entries), &count, NextWakeMs(), FALSE)) count = 0;
      for (ULONG i = 0; i < count; ++i) Dispatch(entries[i]);
      ExpireDeadlines();
      if (!stopping_) FillListeners();
    }
  } catch (...) {
    Abandon();  // out of memory: the queue stops serving
  }
}

void Server::Dispatch(const OVERLAPPED_ENTRY& entry) {
  if (entry.lpOverlapped == nullptr) {
    if (entry.lpCompletionKey == StopKey) Stop();
    return;
  }
  Connection* connection = Connection::Of(entry.lpOverlapped);
  if (entry.lpCompletionKey == AnswerKey) {
    OnAnswer(connection);
    return;
  }
  DWORD transferred = 0;
  DWORD error = GetOverlappedResult(connection->pipe, entry.lpOverlapped, &transferred, FALSE) ? ERROR_SUCCESS
                                                                                                 : GetLastError();
  OnCompleted(connection, error, transferred);
}

Connection* Server::Adopt(HANDLE pipe) {
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  auto owned = std::unique_ptr<Connection>(new (std::nothrow) Connection);
  if (!owned || CreateIoCompletionPort(pipe, port_, PipeKey, 0) == nullptr) {
    CloseHandle(pipe);
    return nullptr;
  }
  owned->pipe = pipe;
  Connection* connection = owned.get();
  connections_.emplace(connection, std::move(owned));
  return connection;
}

void Server::Listen(Connection* connection) {
  connection->stage = Connection::Stage::Listening;
  connection->overlapped = OVERLAPPED{};
  ++listening_;
  BOOL started = ConnectNamedPipe(connection->pipe, &connection->overlapped);
  if (WillComplete(started)) return;
  DWORD error = GetLastError();
  --listening_;
  // A sender that came between the instance's creation and this call reports nothing: take it now.
  if (error == ERROR_PIPE_CONNECTED) {
    Accept(connection);
  } else {
    Finish(connection);
  }
}

void Server::FillListeners() {
  // Bounded, so senders that connect and leave at once cannot keep this thread here.
  for (DWORD tries = 0; listening_ < ListeningInstances && tries < 2 * ListeningInstances; ++tries) {
    Connection* connection = Adopt(CreateInstance());
    if (!connection) return;  // out of pipe instances for a moment: NextWakeMs brings a retry
    Listen(connection);
  }
}

void Server::OnCompleted(Connection* connection, DWORD error, DWORD transferred) {
  if (connection->cancelled) {
    Finish(connection);
    return;
  }
  switch (connection->stage) {
    case Connection::Stage::Listening:
      --listening_;
      if (error == ERROR_SUCCESS) {
        Accept(connection);
      } else {
        Finish(connection);
      }
      return;
    case Connection::Stage::Reading:
      OnRead(connection, error, transferred);
      return;
    case Connection::Stage::Answering:
      if (error == ERROR_SUCCESS && transferred == connection->answer.size()) {
        Leave(connection);
      } else {
        Finish(connection);
      }
      return;
    case Connection::Stage::Leaving:
    case Connection::Stage::WithWorker:
      Finish(connection);
      return;
  }
}

void Server::Accept(Connection* connection) {
  ULONG client = 0;
  if (!GetNamedPipeClientProcessId(connection->pipe, &client)) client = 0;
  DWORD& held = perClient_[client];
  if (held >= MaxConnectionsPerClient) {
    Finish(connection);  // the sender sees its connection end without an answer
    return;
  }
  ++held;
  connection->counted = true;
  connection->client = client;
  connection->stage = Connection::Stage::Reading;
  try {
    connection->message.resize(FirstReadBytes + 1);
  } catch (const std::bad_alloc&) {
    Finish(connection);
    return;
  }
  SetDeadline(connection);
  Read(connection);
}

void Server::Read(Connection* connection) {
  connection->overlapped = OVERLAPPED{};
  // One byte of the buffer stays free for the terminating NUL.
  DWORD room = static_cast<DWORD>(connection->message.size()) - 1 - connection->received;
  BOOL started = ReadFile(connection->pipe, connection->message.data() + connection->received, room, nullptr,
                          &connection->overlapped);
  if (!WillComplete(started)) Finish(connection);
}

void Server::OnRead(Connection* connection, DWORD error, DWORD transferred) {
  connection->received += transferred;
  if (error == ERROR_MORE_DATA && connection->message.size() < MessageHeaderBytes + MaxMessageBytes + 1) {
    try {
      connection->message.resize(MessageHeaderBytes + MaxMessageBytes + 1);
    } catch (const std::bad_alloc&) {
      Finish(connection);
      return;
    }
    Read(connection);
    return;
  }
  // An oversized message (more than the largest buffer) or one without its header is refused.
  if (error != ERROR_SUCCESS || connection->received < MessageHeaderBytes) {
    Finish(connection);
    return;
  }
  uint32_t answerLength = 0;
  memcpy(&answerLength, connection->message.data(), sizeof answerLength);
  if (answerLength > MaxMessageBytes) {
    Finish(connection);
    return;
  }
  connection->answerLength = std::max<uint32_t>(answerLength, MinAnswerBytes);
  connection->message[connection->received] = '\0';
  ClearDeadline(connection);
  connection->stage = Connection::Stage::WithWorker;
  if (!Enqueue(connection)) Finish(connection);
}

void Server::OnAnswer(Connection* connection) {
  if (!connection->answered) {
    Finish(connection);
    return;
  }
  // Also after Close: a sender whose callback already ran gets its answer.
  connection->stage = Connection::Stage::Answering;
  connection->overlapped = OVERLAPPED{};
  SetDeadline(connection);
  BOOL started = WriteFile(connection->pipe, connection->answer.data(), static_cast<DWORD>(connection->answer.size()),
                           nullptr, &connection->overlapped);
  if (!WillComplete(started)) Finish(connection);
}

void Server::Leave(Connection* connection) {
  // Closing our end before the sender has read could drop the answer: wait until the sender leaves.
  connection->stage = Connection::Stage::Leaving;
  connection->overlapped = OVERLAPPED{};
  // Whatever arrives now ends the connection all the same; the spent message buffer takes it.
  BOOL started = ReadFile(connection->pipe, connection->message.data(), 1, nullptr, &connection->overlapped);
  if (!WillComplete(started)) Finish(connection);
}

void Server::SetDeadline(Connection* connection) {
  ClearDeadline(connection);
  connection->deadline = deadlines_.emplace(GetTickCount64() + stepTimeoutMs_, connection);
  connection->timed = true;
}

void Server::ClearDeadline(Connection* connection) {
  if (!connection->timed) return;
  deadlines_.erase(connection->deadline);
  connection->timed = false;
}

void Server::ExpireDeadlines() {
  ULONGLONG now = GetTickCount64();
  while (!deadlines_.empty() && deadlines_.begin()->first <= now) Cancel(deadlines_.begin()->second);
}

DWORD Server::NextWakeMs() const {
  DWORD wake = INFINITE;
  if (!stopping_ && listening_ < ListeningInstances) wake = ListenRetryMs;
  if (!deadlines_.empty()) {
    ULONGLONG now = GetTickCount64();
    ULONGLONG due = deadlines_.begin()->first;
    wake = static_cast<DWORD>(std::min<ULONGLONG>(wake, due > now ? due - now : 0));
  }
  return wake;
}

void Server::Cancel(Connection* connection) {
  ClearDeadline(connection);
  if (connection->cancelled) return;
  connection->cancelled = true;
  // The cancelled operation still reports through the port; the connection ends then.
  CancelIoEx(connection->pipe, &connection->overlapped);
}

void Server::Finish(Connection* connection) {
  ClearDeadline(connection);
  if (connection->counted) {
    auto found = perClient_.find(connection->client);
    if (--found->second == 0) perClient_.erase(found);
  }
  if (connection->pipe != INVALID_HANDLE_VALUE) CloseHandle(connection->pipe);
  connections_.erase(connection);
}

void Server::Stop() {
  stopping_ = true;
  for (auto& [connection, owned] : connections_) {
    if (connection->stage != Connection::Stage::Listening && connection->stage != Connection::Stage::Reading) {
      continue;
    }
    Cancel(connection);
    // Closed at once, so no sender can connect once Close has returned.
    CloseHandle(connection->pipe);
    connection->pipe = INVALID_HANDLE_VALUE;
  }
  listening_ = 0;
  for (Connection* connection : DropWaiting()) Finish(connection);
  SetEvent(acceptingStopped_);
}

void Server::Abandon() {
  // The system may still write into the connections' buffers, so they are left allocated; waiting
  // messages stay with them, and workers find the list closed.
  DropWaiting();
  for (auto& [connection, owned] : connections_) {
    if (connection->pipe != INVALID_HANDLE_VALUE) CloseHandle(connection->pipe);
    connection->pipe = INVALID_HANDLE_VALUE;
    (void)owned.release();
  }
  SetEvent(acceptingStopped_);
}

}  // namespace ipcqueue
