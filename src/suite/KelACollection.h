#pragma once
#include <vector>

#include "suite/IKelACollection.h"

// A fixed collection of objects, as the component hands out its project list.
class CKelACollection final : public ComObject<IKelACollection> {
 public:
  explicit CKelACollection(std::vector<ComPtr<IUnknown>> items) : items_(std::move(items)) {}
  HRESULT get_Count(std::int32_t* out) override;
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT GetItem(std::int32_t index, const GUID& iid, void** out) override;

 private:
  std::vector<ComPtr<IUnknown>> items_;
};
