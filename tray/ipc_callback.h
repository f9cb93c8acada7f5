// Serves the tray application's message queue "Orvanne": notices and questions from other processes.
#pragma once
#include <windows.h>

inline constexpr char QueueName[] = "Orvanne";

// Runs on the queue's worker threads, once per message; hands the message over to the main thread and
// returns when it has been handled there (for a question: when the user has answered). Reads at most
// messageLength bytes of the message, writes the answer word only into an answer buffer of 4 bytes or
// more, and lets no failure escape into the worker.
void IpcCallback(const char* queueName, const void* message, DWORD messageLength, void* answer, DWORD answerLength);
