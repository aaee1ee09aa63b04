// The base of the data components: live/available state, local-time switch, snapshot header.
#pragma once

#include "eventlog/LogRecord.h"

#include <cstdint>
#include <string>
#include <vector>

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

// Facts about the host kept for snapshots. Nothing reads them; the component keeps only the
// time of the latest refresh and gathers no host facts, so a refresh never waits on name
// resolution.
struct SnapshotHeader {
  DayCount Created = 0.0;
  DayCount Refreshed = 0.0;
};

class TDoZoR_Component : public Component {
public:
  explicit TDoZoR_Component(Component *AOwner);

  // Base refresh: LiveData becomes True and the snapshot header is updated.
  virtual void RefreshData(TScanObjects AScanObjects);
  virtual void Clear() = 0;

  bool LiveData() const { return FLiveData; }
  bool DataAvailable() const { return FDA; }
  bool ConvertTimeToLocal() const { return FCTTL; }
  void SetConvertTimeToLocal(bool Value) { FCTTL = Value; }
  const SnapshotHeader &Header() const { return header_; }

protected:
  bool FLiveData = true;
  // Data available: True once a refresh has completed.
  bool FDA = false;
  // Convert time to local: handed to the reader whenever the source name is set.
  bool FCTTL = true;
  SnapshotHeader header_;
};

} // namespace quillmark
