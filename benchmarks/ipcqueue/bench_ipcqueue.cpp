// Round trips per second through one queue (one sender, then 16 senders at once), and how long a
// well-behaved message waits while 1000 other connections sit idle or trickle single bytes.
//
// bench_ipcqueue [SENDS]            runs everything; SENDS well-behaved messages per stall case (5)
// bench_ipcqueue hold MODE NAME N   (internal) holds N connections to queue NAME: "idle" ones send nothing,
//                                   "trickle" ones send one byte a second; either reconnects when dropped
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ipcqueue.h"
#include "pipe_path.h"

namespace {

constexpr int HolderProcesses = 20;
constexpr int ConnectionsPerHolder = 50;  // 1000 in all, spread so no single process holds many

void Answer(const char*, const void*, DWORD, void* answer, DWORD) { *static_cast<DWORD*>(answer) = 0xFFFFFFFF; }

double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

const char WellBehaved[] = "^C:\\Tools\\tool.exe:ENABLE";

double RoundTripsPerSecond(const char* name, int senders, int perSender) {
  std::atomic<int> failures{0};
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&] {
      for (int i = 0; i < perSender; ++i) {
        DWORD answer = 0;
        if (!ipcqueue::SendIpcMessage(name, WellBehaved, sizeof WellBehaved - 1, &answer, sizeof answer, 5000)) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  QueryPerformanceCounter(&end);
  if (failures) printf("  (%d failed)\n", failures.load());
  return senders * perSender / Seconds(start, end);
}

// --- the holder side -------------------------------------------------------------------------------

HANDLE ConnectRaw(const std::wstring& path, DWORD flags, int attempts) {
  for (int i = 0; i < attempts; ++i) {
    HANDLE pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    if (GetLastError() != ERROR_PIPE_BUSY) return INVALID_HANDLE_VALUE;
    WaitNamedPipeW(path.c_str(), 50);
  }
  return INVALID_HANDLE_VALUE;
}

// Trickling connections each write one byte a second, the writes spread over the second; a connection
// whose write fails was dropped and comes back.
[[noreturn]] void Trickle(const std::wstring& path, std::vector<HANDLE>& pipes) {
  const DWORD step = std::max<DWORD>(1, 1000 / static_cast<DWORD>(pipes.size()));
  for (;;) {
    for (HANDLE& pipe : pipes) {
      DWORD written = 0;
      if (pipe == INVALID_HANDLE_VALUE || !WriteFile(pipe, "x", 1, &written, nullptr)) {
        if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
        pipe = ConnectRaw(path, 0, 1);
      }
      Sleep(step);
    }
  }
}

// Idle connections send nothing; each waits in a read that ends only when the server drops it, and then
// comes back. Waiting costs the holder nothing, so the queue sees idle senders and nothing else.
[[noreturn]] void Idle(const std::wstring& path, std::vector<HANDLE>& pipes) {
  const size_t count = pipes.size();
  std::vector<HANDLE> events(count);
  std::vector<OVERLAPPED> reads(count);
  std::vector<char> sink(count);
  auto arm = [&](size_t i) {
    reads[i] = OVERLAPPED{};
    reads[i].hEvent = events[i];
    ResetEvent(events[i]);
    DWORD read = 0;
    // A read that cannot even start leaves its event set, so the connection is made again.
    if (pipes[i] == INVALID_HANDLE_VALUE ||
        (!ReadFile(pipes[i], &sink[i], 1, &read, &reads[i]) && GetLastError() != ERROR_IO_PENDING)) {
      SetEvent(events[i]);
    }
  };
  for (size_t i = 0; i < count; ++i) {
    events[i] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    arm(i);
  }
  for (;;) {
    DWORD which = WaitForMultipleObjects(static_cast<DWORD>(count), events.data(), FALSE, INFINITE);
    if (which >= WAIT_OBJECT_0 + count) continue;
    size_t i = which - WAIT_OBJECT_0;
    if (pipes[i] != INVALID_HANDLE_VALUE) CloseHandle(pipes[i]);
    pipes[i] = ConnectRaw(path, FILE_FLAG_OVERLAPPED, 1);
    if (pipes[i] == INVALID_HANDLE_VALUE) Sleep(10);  // all instances busy: try again shortly
    arm(i);
  }
}

int Hold(const char* mode, const char* name, int count) {
  const bool trickle = strcmp(mode, "trickle") == 0;
  const std::wstring path = ipcqueue::PipePathOfQueue(name);
  std::vector<HANDLE> pipes(static_cast<size_t>(std::min(count, MAXIMUM_WAIT_OBJECTS)), INVALID_HANDLE_VALUE);
  for (HANDLE& pipe : pipes) pipe = ConnectRaw(path, trickle ? 0 : FILE_FLAG_OVERLAPPED, 100);
  printf("ready\n");
  fflush(stdout);
  if (trickle) Trickle(path, pipes);
  Idle(path, pipes);
}

// --- the measuring side ----------------------------------------------------------------------------

struct Holder {
  PROCESS_INFORMATION process{};
  HANDLE output = nullptr;
};

bool StartHolder(const char* mode, const std::string& name, Holder& holder) {
  char self[MAX_PATH * 4];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return false;
  std::string command = self;
  command.insert(command.begin(), '"');
  command.append("\" hold ").append(mode).append(" ").append(name).append(" ");
  command.append(std::to_string(ConnectionsPerHolder));
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&holder.output, &writeEnd, &inheritable, 0)) return false;
  SetHandleInformation(holder.output, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &holder.process) != FALSE;
  CloseHandle(writeEnd);
  return started;
}

bool WaitReady(const Holder& holder) {
  char line[16] = {};
  DWORD read = 0;
  return ReadFile(holder.output, line, sizeof line - 1, &read, nullptr) && strncmp(line, "ready", 5) == 0;
}

void StopHolder(Holder& holder) {
  if (holder.process.hProcess) {
    TerminateProcess(holder.process.hProcess, 0);
    WaitForSingleObject(holder.process.hProcess, 10000);
    CloseHandle(holder.process.hProcess);
    CloseHandle(holder.process.hThread);
  }
  if (holder.output) CloseHandle(holder.output);
}

// Times SENDS well-behaved messages, one after another, while 1000 connections of MODE stand.
void MeasureUnderStall(const char* mode, int sends) {
  std::string name = std::string("bench_ipcqueue.") + mode + "." + std::to_string(GetCurrentProcessId());
  if (!ipcqueue::OpenIpcQueue(name.c_str(), Answer)) return;
  std::vector<Holder> holders(HolderProcesses);
  bool ready = true;
  for (Holder& holder : holders) ready = StartHolder(mode, name, holder) && ready;
  for (Holder& holder : holders) ready = ready && WaitReady(holder);
  if (ready) {
    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < sends; ++i) {
      LARGE_INTEGER start, end;
      QueryPerformanceCounter(&start);
      DWORD answer = 0;
      bool ok = ipcqueue::SendIpcMessage(name.c_str(), WellBehaved, sizeof WellBehaved - 1, &answer, sizeof answer,
                                         900000);
      QueryPerformanceCounter(&end);
      if (ok) ms.push_back(1000.0 * Seconds(start, end));
      else ++failed;
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
      printf("with %d %s connections: no well-behaved message answered (%d sent)\n",
             HolderProcesses * ConnectionsPerHolder, mode, sends);
    } else {
      printf("with %d %s connections: well-behaved message answered in %.1f ms median, %.1f ms worst (%zu of %d)\n",
             HolderProcesses * ConnectionsPerHolder, mode, ms[ms.size() / 2], ms.back(), ms.size(), sends);
    }
    if (failed) printf("  (%d failed)\n", failed);
  } else {
    printf("with %d %s connections: the holders did not start\n", HolderProcesses * ConnectionsPerHolder, mode);
  }
  for (Holder& holder : holders) StopHolder(holder);
  ipcqueue::CloseIpcQueue(name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3], std::max(1, atoi(argv[4])));
  const int sends = argc == 2 ? std::max(1, atoi(argv[1])) : 5;

  std::string name = "bench_ipcqueue." + std::to_string(GetCurrentProcessId());
  if (!ipcqueue::OpenIpcQueue(name.c_str(), Answer)) return 1;
  RoundTripsPerSecond(name.c_str(), 1, 50);  // warm-up
  double one = RoundTripsPerSecond(name.c_str(), 1, 500);
  double sixteen = RoundTripsPerSecond(name.c_str(), 16, 100);
  printf("queue round trips: 1 sender %.0f/s (%.2f ms each), 16 senders %.0f/s\n", one, 1000.0 / one, sixteen);
  fflush(stdout);
  ipcqueue::CloseIpcQueue(name.c_str());

  MeasureUnderStall("idle", sends);
  fflush(stdout);
  MeasureUnderStall("trickle", sends);
  return 0;
}
