#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ipcqueue.h"
#include "pipe_path.h"

using namespace ipcqueue;

namespace {

// What the callbacks saw; reset by the fixture.
std::atomic<int> calls{0};
std::atomic<int> running{0};
std::atomic<int> mostRunning{0};
std::atomic<bool> terminatedCopy{true};
std::atomic<DWORD> seenAnswerLength{0};
HANDLE releaseCallbacks = nullptr;  // manual-reset event the blocking callback waits for
HANDLE callbackEntered = nullptr;   // set by the blocking callback on entry

// Answers "ok" messages with all bits set and anything else with the message length; checks the copy's NUL.
void AnsweringCallback(const char*, const void* message, DWORD length, void* answer, DWORD answerLength) {
  ++calls;
  seenAnswerLength = answerLength;
  const char* text = static_cast<const char*>(message);
  if (text[length] != '\0') terminatedCopy = false;
  DWORD word = (length == 2 && memcmp(text, "ok", 2) == 0) ? 0xFFFFFFFF : length;
  memcpy(answer, &word, sizeof word);
}

// Holds its worker until released, counting how many run at once; answers with the message's number.
void BlockingCallback(const char*, const void* message, DWORD, void* answer, DWORD) {
  ++calls;
  int now = ++running;
  for (int seen = mostRunning; now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
  }
  SetEvent(callbackEntered);
  WaitForSingleObject(releaseCallbacks, 10000);
  DWORD word = static_cast<DWORD>(atoi(static_cast<const char*>(message)));
  memcpy(answer, &word, sizeof word);
  --running;
}

// A raw connection to the queue that sends nothing of its own.
HANDLE ConnectSilently(const std::string& queue) {
  std::wstring path = PipePathOfQueue(queue.c_str());
  for (int attempt = 0; attempt < 200; ++attempt) {
    HANDLE pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) return pipe;
    WaitNamedPipeW(path.c_str(), 50);
  }
  return INVALID_HANDLE_VALUE;
}

bool StillConnected(HANDLE pipe) {
  DWORD available = 0;
  return PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) != FALSE;
}

size_t CountEnded(const std::vector<HANDLE>& pipes) {
  return static_cast<size_t>(
      std::count_if(pipes.begin(), pipes.end(), [](HANDLE pipe) { return !StillConnected(pipe); }));
}

// A raw connection that sends a whole message (answer-size header, then "ok") and never reads.
HANDLE SendWithoutTakingTheAnswer(const std::string& queue) {
  HANDLE pipe = ConnectSilently(queue);
  const char message[] = "\x04\0\0\0ok";
  DWORD written = 0;
  if (pipe != INVALID_HANDLE_VALUE && !WriteFile(pipe, message, sizeof message - 1, &written, nullptr)) {
    CloseHandle(pipe);
    return INVALID_HANDLE_VALUE;
  }
  return pipe;
}

// Longer than a loaded machine takes to run any test here: a queue opened with it drops no sender that a
// test holds, so only the behaviour under test ends connections.
constexpr DWORD PatientStepTimeoutMs = 60000;

// Runs ipc_send in a process of its own; its output, or "exit N" when it failed.
std::string SendFromAnotherProcess(const std::string& queue, const char* text) {
  std::string command = "ipc_send.exe " + queue + " " + text;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return "no pipe";
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  startup.hStdOutput = writeEnd;
  PROCESS_INFORMATION process{};
  bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &process) != FALSE;
  CloseHandle(writeEnd);
  std::string result = "not started";
  if (started) {
    DWORD exitCode = 99;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &exitCode);
    char output[32] = {};
    DWORD read = 0;
    ReadFile(readEnd, output, sizeof output - 1, &read, nullptr);
    result = exitCode == 0 ? std::string(output) : "exit " + std::to_string(exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(readEnd);
  return result;
}

class IpcQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = 0;
    running = 0;
    mostRunning = 0;
    terminatedCopy = true;
    releaseCallbacks = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    callbackEntered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    name = "QueueTest" + std::to_string(GetCurrentProcessId()) + "." +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    SetEvent(releaseCallbacks);
    CloseIpcQueue(name.c_str());
    Sleep(50);  // let released workers leave their callbacks before the events go
    CloseHandle(releaseCallbacks);
    CloseHandle(callbackEntered);
  }
  bool Send(const std::string& text, DWORD& answer, DWORD timeoutMs = 3000) {
    return SendIpcMessage(name.c_str(), text.data(), static_cast<DWORD>(text.size()), &answer, sizeof answer,
                          timeoutMs);
  }
  std::string name;
};

TEST_F(IpcQueue, RoundTripCarriesAnswerWordAndNulTerminatedCopy) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback));
  DWORD answer = 0;
  ASSERT_TRUE(Send("ok", answer));
  EXPECT_EQ(answer, 0xFFFFFFFFu);
  ASSERT_TRUE(Send(std::string("a\0bc", 4), answer));  // embedded NUL: the length still counts every byte
  EXPECT_EQ(answer, 4u);
  ASSERT_TRUE(Send("", answer));
  EXPECT_EQ(answer, 0u);
  EXPECT_TRUE(terminatedCopy);
  EXPECT_GE(seenAnswerLength, 4u);
  EXPECT_EQ(calls, 3);
}

TEST_F(IpcQueue, QuickSuccessionOfSendsNeverFindsTheQueueGone) {
  // Each answered message ends its pipe instance; the queue must never be without a waiting one.
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback));
  int failed = 0;
  for (int i = 0; i < 300; ++i) {
    DWORD answer = 0;
    if (!Send("ok", answer) || answer != 0xFFFFFFFF) ++failed;
  }
  EXPECT_EQ(failed, 0);
}

TEST_F(IpcQueue, AnswerBufferHasAtLeastFourBytesAndLongerAnswersTravel) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback));
  ASSERT_TRUE(SendIpcMessage(name.c_str(), "ok", 2, nullptr, 0, 3000));
  EXPECT_EQ(seenAnswerLength, 4u);
  char big[64] = {};
  ASSERT_TRUE(SendIpcMessage(name.c_str(), "ok", 2, big, sizeof big, 3000));
  EXPECT_EQ(seenAnswerLength, sizeof big);
  EXPECT_EQ(big[4], 0) << "the rest of the answer buffer starts zero-filled";
}

TEST_F(IpcQueue, SecondOpenOfServedNameFailsAndChangesNothing) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback));
  EXPECT_FALSE(OpenIpcQueue(name.c_str(), BlockingCallback));
  std::string otherCase = name;
  for (char& c : otherCase) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(OpenIpcQueue(otherCase.c_str(), BlockingCallback)) << "queue names ignore letter case";
  DWORD answer = 0;
  ASSERT_TRUE(Send("ok", answer));
  EXPECT_EQ(answer, 0xFFFFFFFFu) << "the first callback still serves";
}

TEST_F(IpcQueue, InvalidArgumentsAreRefused) {
  EXPECT_FALSE(OpenIpcQueue(nullptr, AnsweringCallback));
  EXPECT_FALSE(OpenIpcQueue("", AnsweringCallback));
  EXPECT_FALSE(OpenIpcQueue("back\\slash", AnsweringCallback));
  EXPECT_FALSE(OpenIpcQueue(name.c_str(), nullptr));
  EXPECT_FALSE(SendIpcMessage(name.c_str(), nullptr, 5, nullptr, 0, 100));
  CloseIpcQueue(nullptr);  // harmless
}

TEST_F(IpcQueue, SendingFailsWhenNobodyServesOrAfterClose) {
  DWORD answer = 0;
  ULONGLONG started = GetTickCount64();
  EXPECT_FALSE(Send("ok", answer));
  EXPECT_LT(GetTickCount64() - started, 1000u) << "a missing queue fails at once, not at the time-out";
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback));
  ASSERT_TRUE(Send("ok", answer));
  CloseIpcQueue(name.c_str());
  EXPECT_FALSE(Send("ok", answer));
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback)) << "a closed name can be served again";
  EXPECT_TRUE(Send("ok", answer));
}

TEST_F(IpcQueue, AtMostSixteenCallbacksRunAtOnceAndEverySenderGetsItsOwnAnswer) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), BlockingCallback));
  constexpr int Senders = 24;
  std::vector<DWORD> answers(Senders, 0);
  std::vector<int> ok(Senders, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < Senders; ++i) {
    threads.emplace_back([&, i] { ok[i] = Send(std::to_string(1000 + i), answers[i], 10000); });
  }
  for (int waited = 0; running < 16 && waited < 5000; waited += 10) Sleep(10);
  Sleep(200);  // the other eight wait; no seventeenth callback may start
  EXPECT_EQ(running, 16);
  SetEvent(releaseCallbacks);
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < Senders; ++i) {
    EXPECT_TRUE(ok[i]) << i;
    EXPECT_EQ(answers[i], static_cast<DWORD>(1000 + i));
  }
  EXPECT_EQ(mostRunning, 16);
  EXPECT_EQ(calls, Senders);
}

TEST_F(IpcQueue, CloseReturnsWhileCallbackWaitsAndWaitingSendersFail) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), BlockingCallback));
  DWORD inCallbackAnswer = 0;
  bool inCallbackOk = false;
  std::thread inCallback([&] { inCallbackOk = Send("7", inCallbackAnswer, 10000); });
  ASSERT_EQ(WaitForSingleObject(callbackEntered, 5000), WAIT_OBJECT_0);

  ULONGLONG started = GetTickCount64();
  CloseIpcQueue(name.c_str());
  EXPECT_LT(GetTickCount64() - started, 1000u) << "close must not wait for the running callback";
  DWORD answer = 0;
  EXPECT_FALSE(Send("8", answer, 500));

  SetEvent(releaseCallbacks);
  inCallback.join();
  EXPECT_TRUE(inCallbackOk) << "a callback already running still answers its sender";
  EXPECT_EQ(inCallbackAnswer, 7u);
}

TEST_F(IpcQueue, OversizedAndMalformedMessagesAreRefusedWithoutHarm) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback));
  DWORD answer = 0;
  std::string largest(MaxMessageBytes, 'x');
  ASSERT_TRUE(Send(largest, answer));
  EXPECT_EQ(answer, MaxMessageBytes);
  EXPECT_FALSE(Send(largest + "x", answer));
  EXPECT_FALSE(SendIpcMessage(name.c_str(), "ok", 2, std::vector<char>(MaxMessageBytes + 1).data(),
                              MaxMessageBytes + 1, 3000))
      << "an answer larger than the limit is refused";

  // A raw sender with a message shorter than the header, and one that connects and sends nothing.
  std::wstring path = PipePathOfQueue(name.c_str());
  HANDLE shortSender = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(shortSender, INVALID_HANDLE_VALUE);
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(shortSender, &mode, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(shortSender, "ab", 2, &written, nullptr);
  char reply[8];
  DWORD read = 0;
  EXPECT_FALSE(ReadFile(shortSender, reply, sizeof reply, &read, nullptr));
  CloseHandle(shortSender);
  HANDLE silentSender = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(silentSender, INVALID_HANDLE_VALUE);

  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(Send("ok", answer)) << "the server still serves";
  EXPECT_EQ(answer, 0xFFFFFFFFu);
  CloseHandle(silentSender);
}

TEST_F(IpcQueue, AnotherProcessSendsAndGetsTheAnswer) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback));
  EXPECT_EQ(SendFromAnotherProcess(name, "ok"), "ffffffff\r\n");
}

TEST_F(IpcQueue, SendersThatStaySilentOrNeverTakeTheirAnswerDoNotHoldBackARealOne) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback, PatientStepTimeoutMs));
  // Twice as many as there are workers: a worker tied to each would keep the real sender waiting until
  // they are dropped, far beyond its own time-out.
  std::vector<HANDLE> silent;
  for (DWORD i = 0; i < 2 * MaxWorkerThreads; ++i) silent.push_back(ConnectSilently(name));
  std::vector<HANDLE> neverReading;
  for (int i = 0; i < 8; ++i) neverReading.push_back(SendWithoutTakingTheAnswer(name));
  for (HANDLE pipe : silent) ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  for (HANDLE pipe : neverReading) ASSERT_NE(pipe, INVALID_HANDLE_VALUE);

  DWORD answer = 0;
  EXPECT_TRUE(Send("ok", answer, 10000));
  EXPECT_EQ(answer, 0xFFFFFFFFu);
  EXPECT_EQ(CountEnded(silent), 0u) << "answered while every silent sender still held its connection";
  for (HANDLE pipe : silent) CloseHandle(pipe);
  for (HANDLE pipe : neverReading) CloseHandle(pipe);
}

TEST_F(IpcQueue, SendersThatStaySilentOrNeverTakeTheirAnswerAreDropped) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback));
  std::vector<HANDLE> silent;
  for (int i = 0; i < 4; ++i) silent.push_back(ConnectSilently(name));
  std::vector<HANDLE> neverReading;
  for (int i = 0; i < 4; ++i) neverReading.push_back(SendWithoutTakingTheAnswer(name));
  for (HANDLE pipe : silent) ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  for (HANDLE pipe : neverReading) ASSERT_NE(pipe, INVALID_HANDLE_VALUE);

  ULONGLONG started = GetTickCount64();
  while (CountEnded(silent) < silent.size() && GetTickCount64() - started < 6 * SenderStepTimeoutMs) Sleep(100);
  EXPECT_EQ(CountEnded(silent), silent.size());
  // An answer that was never taken still waits in the pipe, which keeps the pipe open on this side.
  for (HANDLE pipe : neverReading) {
    char reply[8];
    DWORD available = 0, read = 0;
    if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      ReadFile(pipe, reply, sizeof reply, &read, nullptr);
    }
  }
  started = GetTickCount64();
  while (CountEnded(neverReading) < neverReading.size() && GetTickCount64() - started < 6 * SenderStepTimeoutMs) {
    Sleep(100);
  }
  EXPECT_EQ(CountEnded(neverReading), neverReading.size());
  EXPECT_EQ(calls, 4) << "only complete messages reach the callback";
  for (HANDLE pipe : silent) CloseHandle(pipe);
  for (HANDLE pipe : neverReading) CloseHandle(pipe);
}

TEST_F(IpcQueue, OneProcessHoldsABoundedNumberOfConnectionsAndOthersAreStillServed) {
  ASSERT_TRUE(OpenIpcQueue(name.c_str(), AnsweringCallback, PatientStepTimeoutMs));
  std::vector<HANDLE> made;
  for (DWORD i = 0; i < MaxConnectionsPerClient + 1; ++i) made.push_back(ConnectSilently(name));
  for (HANDLE pipe : made) ASSERT_NE(pipe, INVALID_HANDLE_VALUE);

  // The one beyond the bound is ended at once, long before any would time out. Which one it is follows
  // the server's order of accepting, which need not be this thread's order of connecting.
  ULONGLONG started = GetTickCount64();
  while (CountEnded(made) == 0 && GetTickCount64() - started < PatientStepTimeoutMs / 6) Sleep(20);
  EXPECT_EQ(CountEnded(made), 1u);
  DWORD answer = 0;
  EXPECT_FALSE(Send("ok", answer, 2000)) << "this process holds all it may";

  EXPECT_EQ(SendFromAnotherProcess(name, "ok"), "ffffffff\r\n") << "another process is served meanwhile";
  EXPECT_EQ(CountEnded(made), 1u) << "the held ones stood throughout";

  for (HANDLE pipe : made) CloseHandle(pipe);
  // The server sees the closed ones go in the order they went, before a new connection.
  EXPECT_TRUE(Send("ok", answer));
  EXPECT_EQ(answer, 0xFFFFFFFFu);
}

}  // namespace
