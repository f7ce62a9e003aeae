#pragma once
#include "suite/IKelALuventoProjectData.h"
#include "suite/KelSuiteContext.h"

// The editor's data of one project: its folder, its item and the record's store.
class CKelLuventoProjectData final : public ComObject<KELLUVENTOOBJECTS::IKelALuventoProjectData> {
 public:
  CKelLuventoProjectData(SuiteContextPtr context, const GUID& project) : context_(std::move(context)), project_(project) {}

  HRESULT GetKey(GUID* out) override;
  HRESULT GetFolder(std::string* out) override;
  HRESULT GetItem(KELLUVENTOOBJECTS::IKelALuventoDataItem** out) override;
  HRESULT CommitProjectInfo(KELLUVENTOOBJECTS::IKelALuventoProjectInfo* record) override;

 private:
  SuiteContextPtr context_;
  GUID project_;
};
