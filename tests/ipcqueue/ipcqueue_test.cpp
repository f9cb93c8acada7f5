#include <gtest/gtest.h>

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
  std::string command = "ipc_send.exe " + name + " ok";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  startup.hStdOutput = writeEnd;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(writeEnd);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  char output[32] = {};
  DWORD read = 0;
  ReadFile(readEnd, output, sizeof output - 1, &read, nullptr);
  CloseHandle(readEnd);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_STREQ(output, "ffffffff\r\n");
}

}  // namespace
