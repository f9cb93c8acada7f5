// Round trips per second through one queue: one sender, then 16 senders at once.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ipcqueue.h"

namespace {

void Answer(const char*, const void*, DWORD, void* answer, DWORD) { *static_cast<DWORD*>(answer) = 0xFFFFFFFF; }

double RoundTripsPerSecond(const char* name, int senders, int perSender) {
  std::atomic<int> failures{0};
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&] {
      const char message[] = "^C:\\Tools\\tool.exe:ENABLE";
      for (int i = 0; i < perSender; ++i) {
        DWORD answer = 0;
        if (!ipcqueue::SendIpcMessage(name, message, sizeof message - 1, &answer, sizeof answer, 5000)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  QueryPerformanceCounter(&end);
  double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  if (failures) printf("  (%d failed)\n", failures.load());
  return senders * perSender / seconds;
}

}  // namespace

int main() {
  std::string name = "bench_ipcqueue." + std::to_string(GetCurrentProcessId());
  if (!ipcqueue::OpenIpcQueue(name.c_str(), Answer)) return 1;
  RoundTripsPerSecond(name.c_str(), 1, 50);  // warm-up
  double one = RoundTripsPerSecond(name.c_str(), 1, 500);
  double sixteen = RoundTripsPerSecond(name.c_str(), 16, 100);
  printf("queue round trips: 1 sender %.0f/s (%.2f ms each), 16 senders %.0f/s\n", one, 1000.0 / one, sixteen);
  ipcqueue::CloseIpcQueue(name.c_str());
  return 0;
}
