#include "asking_thread.h"

#include <memory>
#include <string>

#include "common.h"
#include "forms.h"
#include "popup_window.h"
#include "question_dialog.h"

namespace {
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000;
}

AskingThread::AskingThread(const char* messageText, void* answer)
    : Answer(answer), MessageText(messageText), thread_([this](winui::Thread& self) {
        self.Synchronize([this] { HandleMessage(); });
      }) {
  thread_.Start();
}

void AskingThread::HandleMessage() {
  if (MessageText[0] == '^')
    HandleNotice();
  else
    HandleQuestion();
}

void AskingThread::HandleNotice() {
  // The queue opens before the notification window exists: a notice that early has nowhere to go.
  TfrmPopup* popup = frmPopup;
  if (!popup) return;
  const std::string notice = MessageText + 1;
  // The path is what comes before the last ":"; the window's buffer takes as much of it as fits.
  const size_t lastColon = notice.rfind(':');
  const std::string path = notice.substr(0, lastColon);
  lstrcpynA(popup->MessageText, path.c_str(), sizeof popup->MessageText);

  const bool enabled = notice.find(":ENABLE") != std::string::npos;
  popup->lblStatus.SetText(enabled ? "ENABLE" : "DISABLE");
  popup->lblStatus.SetColor(enabled ? kRed : kBlue);

  if (ReadSetting(ShowPopup) == "1") {
    const std::string shown = popup->MessageText;
    popup->SetBounds(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - popup->Height() - 30,
                     popup->Width(), popup->Height());
    popup->lblName.SetText(shown.substr(shown.rfind('\\') + 1));
    popup->TickCount = 0;
    popup->ImageICON.SetIcon(GetFileIcon(shown));
    popup->ShowInactive();
  }
  // The run drives the tray icon's blinking and balloons also when the window stays hidden.
  popup->TimerMoving.SetEnabled(true);
}

void AskingThread::HandleQuestion() {
  std::unique_ptr<TfrmMain> dialog(new TfrmMain);
  dialog->MessageText = MessageText;
  dialog->Answer = Answer;
  dialog->Execute();
}
