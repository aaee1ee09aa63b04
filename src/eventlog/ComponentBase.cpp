// The base of the data components.
#include "eventlog/ComponentBase.h"

namespace quillmark {

TDoZoR_Component::TDoZoR_Component(Component *AOwner) : Component(AOwner) {}

void TDoZoR_Component::RefreshData(TScanObjects) {
  FLiveData = true;
}

} // namespace quillmark
