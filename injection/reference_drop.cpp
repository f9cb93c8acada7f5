#include "reference_drop.h"

#include <memory>

#include "bounded_step.h"
#include "library_path.h"
#include "own_thread_call.h"
#include "process_list.h"
#include "remote_call.h"

namespace injection {

namespace {

// How long a drop waits for each call in the process before it leaves the reference there.
constexpr DWORD DropPatienceMs = 60000;

}  // namespace

bool DropReference(HANDLE process, const std::wstring& lowerLibraryPath, HANDLE loadingThread, DWORD callThread,
                   HMODULE module) {
  if (loadingThread) {
    WaitForSingleObject(loadingThread, DropPatienceMs);
    switch (StateOf(loadingThread)) {
      case LateLoad::Running:
        return false;  // the reference it may still make stays
      case LateLoad::Failed:
        return true;
      case LateLoad::Loaded:
        break;
    }
  }
  if (!module) module = InspectModules(GetProcessId(process), lowerLibraryPath).library;
  if (!module) return true;  // the process has ended, or no longer holds the library
  // Queued behind our load on the same thread, so it never runs before it.
  if (callThread) return UnloadOnOwnThread(process, callThread, module);
  return UnloadFrom(process, module, DropPatienceMs);
}

bool DropReferences(const std::vector<HeldReference>& references, const std::wstring& libraryPath,
                    ULONGLONG deadline) {
  std::wstring lowerPath = LowerPath(libraryPath);
  struct Drop {
    std::unique_ptr<BoundedStep> step;
    std::shared_ptr<bool> dropped;
  };
  std::vector<Drop> drops;
  drops.reserve(references.size());
  for (const HeldReference& reference : references) {
    std::shared_ptr<void> loadingThread(reference.loadingThread, [](HANDLE thread) {
      if (thread) CloseHandle(thread);
    });
    auto dropped = std::make_shared<bool>(false);
    DWORD callThread = reference.callThread;
    HMODULE module = reference.module;
    auto step = [=](HANDLE process, const volatile LONG&) {
      *dropped = DropReference(process, lowerPath, loadingThread.get(), callThread, module);
    };
    drops.push_back({std::make_unique<BoundedStep>(reference.process, step), dropped});
  }
  bool allDropped = true;
  for (Drop& drop : drops) allDropped = drop.step->FinishedBy(deadline) && *drop.dropped && allDropped;
  return allDropped;
}

}  // namespace injection
