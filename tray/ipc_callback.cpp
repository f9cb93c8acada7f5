#include "ipc_callback.h"

#include <cstring>
#include <string>

#include "asking_thread.h"

void IpcCallback(const char*, const void* message, DWORD messageLength, void* answer, DWORD answerLength) {
  try {
    // A terminated copy of the message as it came, so nothing reads past what was sent.
    const char* bytes = static_cast<const char*>(message);
    const std::string text = bytes ? std::string(bytes, strnlen(bytes, messageLength)) : std::string();
    AskingThread thread(text.c_str(), answer && answerLength >= sizeof(DWORD) ? answer : nullptr);
    thread.WaitForThread();
  } catch (...) {
    // The worker belongs to the queue: a failed hand-over leaves the answer as it was.
  }
}
