// Carries one queue message from the queue's worker thread into the main thread, where every window
// lives, and keeps the worker waiting until the main thread is done with it.
#pragma once
#include <windows.h>

#include <exception>

#include "thread.h"

class AskingThread {
 public:
  // Starts the thread at once. Both buffers stay the caller's and must outlive the thread; answer may
  // be null (nothing is written then).
  AskingThread(const char* messageText, void* answer);

  // Waits until the message has been handled (for a question: until its dialog has closed).
  void WaitForThread() { thread_.WaitFor(); }
  // What ended the hand-over early, if anything did; nothing reports it.
  std::exception_ptr FatalException() const { return thread_.FatalException(); }

  // In the main thread: a notice ("^" path ":" status) updates the notification window and starts its
  // run; anything else is a question, asked in a modal question dialog.
  void HandleMessage();

 private:
  void HandleNotice();
  void HandleQuestion();

  void* Answer;
  const char* MessageText;
  winui::Thread thread_;
};
