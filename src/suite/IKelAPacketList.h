#pragma once
// An ordered list of packets, used as a first-in first-out queue.
#include "suite/IKelAPacket.h"

struct IKelAPacketList : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("BAB87247-1AAB-4BF8-8695-2F8A6FE71DF4");
  virtual HRESULT get_Count(std::int32_t* out) = 0;                       // slot 3
  virtual HRESULT GetItem(std::int32_t index, IKelAPacket** out) = 0;     // slot 4
  virtual HRESULT TakeFirst(IKelAPacket** out) = 0;                       // slot 5
  virtual HRESULT TakeLast(IKelAPacket** out) = 0;                        // slot 6
  virtual HRESULT AddFirst(IKelAPacket* packet) = 0;                      // slot 7
  virtual HRESULT Add(IKelAPacket* packet) = 0;                           // slot 8
  virtual HRESULT Append(IKelAPacketList* other) = 0;                     // slot 9
  virtual HRESULT RemoveAt(std::int32_t index) = 0;                       // slot 10
  virtual HRESULT Clear() = 0;                                            // slot 11
  // Slots 12 to 22 serve the suite's filtering and sorting clients; this station
  // answers them with E_NOTIMPL.
  virtual HRESULT Reserved12() = 0;
  virtual HRESULT Reserved13() = 0;
  virtual HRESULT Reserved14() = 0;
  virtual HRESULT Reserved15() = 0;
  virtual HRESULT Reserved16() = 0;
  virtual HRESULT Reserved17() = 0;
  virtual HRESULT Reserved18() = 0;
  virtual HRESULT Reserved19() = 0;
  virtual HRESULT Reserved20() = 0;
  virtual HRESULT Reserved21() = 0;
  virtual HRESULT Reserved22() = 0;
  virtual HRESULT IsEmpty(std::int16_t* out) = 0;                         // slot 23

 protected:
  ~IKelAPacketList() = default;
};
