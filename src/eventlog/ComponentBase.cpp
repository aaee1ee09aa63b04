// The base of the data components.
#include "eventlog/ComponentBase.h"

#include "platform/CivilTime.h"

#include <chrono>

namespace quillmark {

namespace {
TDateTime NowUtc() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return msToDateTime(ms);
}
} // namespace

TDoZoR_Component::TDoZoR_Component(TComponent *AOwner) : TComponent(AOwner) {
  FHeader.Created = NowUtc();
}

void TDoZoR_Component::RefreshData(TScanObjects) {
  FLiveData = true;
  FHeader.Refreshed = NowUtc();
}

} // namespace quillmark
