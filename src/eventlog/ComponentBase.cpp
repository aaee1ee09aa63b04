// The base of the data components.
#include "eventlog/ComponentBase.h"

#include "platform/CivilTime.h"

#include <chrono>

namespace quillmark {

namespace {
DayCount NowUtc() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return msToDateTime(ms);
}
} // namespace

TDoZoR_Component::TDoZoR_Component(Component *AOwner) : Component(AOwner) {
  header_.Created = NowUtc();
}

void TDoZoR_Component::RefreshData(TScanObjects) {
  FLiveData = true;
  header_.Refreshed = NowUtc();
}

} // namespace quillmark
