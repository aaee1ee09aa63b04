// The base of the data components: live/available state and the local-time switch.
#pragma once

#include <cstdint>

namespace quillmark {

// The owner a component belongs to. The owner does not free its components; their lifetime
// is that of the C++ object holding them.
class Component {
public:
  explicit Component(Component *AOwner) : owner_(AOwner) {}
  virtual ~Component() = default;
  Component(const Component &) = delete;
  Component &operator=(const Component &) = delete;

  Component *Owner() const { return owner_; }

private:
  Component *owner_;
};

// Set of scan-object kinds; the event log component ignores it.
using TScanObjects = std::uint32_t;
inline constexpr TScanObjects AllScanObjects = 0x0FFFFFFF;

class TDoZoR_Component : public Component {
public:
  explicit TDoZoR_Component(Component *AOwner);

  // Base refresh: LiveData becomes True.
  virtual void RefreshData(TScanObjects AScanObjects);
  virtual void Clear() = 0;

  bool LiveData() const { return FLiveData; }
  bool DataAvailable() const { return FDA; }
  bool ConvertTimeToLocal() const { return FCTTL; }
  void SetConvertTimeToLocal(bool Value) { FCTTL = Value; }

protected:
  bool FLiveData = true;
  // Data available: True once a refresh has completed.
  bool FDA = false;
  // Convert time to local: handed to the reader whenever the source name is set.
  bool FCTTL = true;
};

} // namespace quillmark
