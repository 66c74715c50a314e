#include "devices/FactsJob.h"

#include <utility>

#include "core/DebugLog.h"

namespace zel {

TFactsJob::TFactsJob(std::wstring sysDir, TQuery query)
    : FSysDir(std::move(sysDir)), FQuery(std::move(query)) {}

TFactsJob::~TFactsJob() {
  if (FThread.IsValid()) WaitForSingleObject(FThread.Get(), INFINITE);
}

void TFactsJob::Gather() {
  // GetSysInfo never raises; a query given by a caller might, and the facts then keep whatever
  // was filled in: the start goes on with fallbacks rather than ending on a fact.
  try {
    if (FQuery) FQuery(FFacts);
    else GetSysInfo(FFacts, FSysDir);
  } catch (...) {
    DebugLog(L"Machine facts incomplete");
  }
}

DWORD WINAPI TFactsJob::Run(void* self) {
  static_cast<TFactsJob*>(self)->Gather();
  return 0;
}

void TFactsJob::Start() {
  if (FStarted) return;
  FStarted = true;
  FThread.Attach(CreateThread(nullptr, 0, &TFactsJob::Run, this, 0, nullptr));
  if (!FThread.IsValid()) Gather();
}

void TFactsJob::TakeInto(TSysInfo& info) {
  if (FTaken) return;
  if (!FStarted) Start();
  if (FThread.IsValid()) WaitForSingleObject(FThread.Get(), INFINITE);
  FTaken = true;
  info = std::move(FFacts);
}

}  // namespace zel
