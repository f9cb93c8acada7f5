// A named message queue between processes, served by worker threads of the serving process.
#pragma once
#include <windows.h>

namespace ipcqueue {

inline constexpr DWORD MaxWorkerThreads = 16;
inline constexpr DWORD MaxWaitingMessages = 4096;
inline constexpr DWORD MaxMessageBytes = 64 * 1024;
// Connections one sending process may hold open at once; more are ended at once, unanswered.
inline constexpr DWORD MaxConnectionsPerClient = 64;
// A sender must send its whole message within this time of connecting, and take its answer and leave
// within this time of its writing; else its connection is dropped.
inline constexpr DWORD SenderStepTimeoutMs = 5000;

// Runs on a worker thread once per message. `message` is a NUL-terminated copy (messageLength bytes
// before the NUL); what `answer` (answerLength >= 4 bytes, zero-filled) holds when it returns goes back.
using IpcCallback = void (*)(const char* queueName, const void* message, DWORD messageLength, void* answer,
                             DWORD answerLength);

// Serves the named queue; false, with nothing changed, when this process already serves that name.
// senderStepTimeoutMs replaces SenderStepTimeoutMs for this queue's senders.
bool OpenIpcQueue(const char* name, IpcCallback callback, DWORD senderStepTimeoutMs = SenderStepTimeoutMs);

// Stops serving the name: no sender can connect once it returns. Does not wait for callbacks in progress;
// their senders still get their answers.
void CloseIpcQueue(const char* name);

// Client side, for tests and tools: sends one message and waits up to timeoutMs for the answer.
// False when no server answers in time or the message is refused.
bool SendIpcMessage(const char* name, const void* message, DWORD messageLength, void* answer, DWORD answerLength,
                    DWORD timeoutMs);

}  // namespace ipcqueue
