// The queue server's inner parts. One I/O thread owns every pipe instance: it accepts senders and reads
// their messages through a completion port, so a sender that sends nothing costs no thread; only complete
// messages go to the bounded list of waiting messages, which up to MaxWorkerThreads workers serve. A
// worker hands its answer back to the I/O thread, which writes it and waits for the sender to leave.
#pragma once
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ipcqueue.h"

namespace ipcqueue {

// One pipe instance, from listening to its end. The I/O thread owns it, except while it waits for or
// runs in a worker; at most one overlapped operation is in flight on it at any time.
struct Connection {
  enum class Stage { Listening, Reading, WithWorker, Answering, Leaving };

  OVERLAPPED overlapped{};
  HANDLE pipe = INVALID_HANDLE_VALUE;
  Stage stage = Stage::Listening;
  bool cancelled = false;     // its operation was cancelled: it ends when that completes
  bool counted = false;       // counts against its client's bound
  DWORD client = 0;           // the sender's process id
  std::vector<char> message;  // answer-size header, message bytes, room for a terminating NUL
  DWORD received = 0;
  DWORD answerLength = 0;
  std::vector<char> answer;
  bool answered = false;  // the callback returned and `answer` goes back
  bool timed = false;
  std::multimap<ULONGLONG, Connection*>::iterator deadline;

  static Connection* Of(OVERLAPPED* overlapped) { return CONTAINING_RECORD(overlapped, Connection, overlapped); }
};

class Server : public std::enable_shared_from_this<Server> {
 public:
  Server(std::string name, std::wstring pipePath, IpcCallback callback, DWORD stepTimeoutMs)
      : name_(std::move(name)), pipePath_(std::move(pipePath)), callback_(callback), stepTimeoutMs_(stepTimeoutMs) {}
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool Start();
  void Close();

 private:
  // The I/O thread (server_io.cpp).
  static DWORD WINAPI IoThreadMain(void* parameter);
  void IoLoop(HANDLE firstInstance);
  HANDLE CreateInstance() const;
  void Dispatch(const OVERLAPPED_ENTRY& entry);
  Connection* Adopt(HANDLE pipe);
  void Listen(Connection* connection);
  void FillListeners();
  void OnCompleted(Connection* connection, DWORD error, DWORD transferred);
  void Accept(Connection* connection);
  void Read(Connection* connection);
  void OnRead(Connection* connection, DWORD error, DWORD transferred);
  void OnAnswer(Connection* connection);
  void Leave(Connection* connection);
  void SetDeadline(Connection* connection);
  void ClearDeadline(Connection* connection);
  void ExpireDeadlines();
  DWORD NextWakeMs() const;
  void Cancel(Connection* connection);
  void Finish(Connection* connection);
  void Stop();
  void Abandon();

  // The waiting messages and their workers (server_workers.cpp).
  static DWORD WINAPI WorkerThreadMain(void* parameter);
  bool Enqueue(Connection* connection);
  std::deque<Connection*> DropWaiting();
  void WorkerLoop();
  void Serve(Connection* connection);

  const std::string name_;
  const std::wstring pipePath_;
  const IpcCallback callback_;
  const DWORD stepTimeoutMs_;  // each step a sender is given
  HANDLE port_ = nullptr;
  HANDLE acceptingStopped_ = nullptr;  // set once no instance listens any more
  HANDLE ioThread_ = nullptr;

  // Touched by the I/O thread only.
  std::unordered_map<Connection*, std::unique_ptr<Connection>> connections_;
  std::map<DWORD, DWORD> perClient_;  // open connections by the sender's process id
  std::multimap<ULONGLONG, Connection*> deadlines_;
  DWORD listening_ = 0;
  bool stopping_ = false;

  // The waiting messages, shared with the workers under lock_.
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE workAvailable_ = CONDITION_VARIABLE_INIT;
  std::deque<Connection*> waiting_;
  DWORD workers_ = 0;
  DWORD idleWorkers_ = 0;
  bool closed_ = false;
};

// A thread's own reference to the server, passed through the thread start parameter.
struct ThreadStart {
  std::shared_ptr<Server> server;
  HANDLE firstInstance;
};

// Completion keys: operations on pipe instances, and answers handed back by workers.
inline constexpr ULONG_PTR PipeKey = 1;
inline constexpr ULONG_PTR AnswerKey = 2;
inline constexpr ULONG_PTR StopKey = 3;

}  // namespace ipcqueue
