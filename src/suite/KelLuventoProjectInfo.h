#pragma once
#include <mutex>

#include "suite/IKelALuventoDataItem.h"
#include "suite/IKelALuventoProjectInfo.h"
#include "suite/KelSuiteContext.h"

// A project's record as read from the store, and at the same time the project's data
// item. Author, description and modification time change here until committed; a new
// name goes to the store at once.
class CKelLuventoProjectInfo final
    : public ComObject<KELLUVENTOOBJECTS::IKelALuventoProjectInfo, KELLUVENTOOBJECTS::IKelALuventoDataItem> {
 public:
  CKelLuventoProjectInfo(SuiteContextPtr context, KelLuventoProjectRecord record);

  KelLuventoProjectRecord Record();

  HRESULT GetId(GUID* out) override;
  HRESULT SetName(const std::string& name) override;
  HRESULT GetName(std::string* out) override;
  HRESULT GetDescription(std::string* out) override;
  HRESULT GetAuthor(std::string* out) override;
  HRESULT GetCreated(FileTime* out) override;
  HRESULT GetLastModified(FileTime* out) override;
  HRESULT SetDescription(const std::string& text) override;
  HRESULT SetAuthor(const std::string& text) override;
  HRESULT SetLastModified(FileTime t) override;
  HRESULT GetFolder(std::string* out) override;
  HRESULT GetComponentClassId(GUID* out) override;

  HRESULT GetItemId(GUID* out) override { return GetId(out); }
  HRESULT GetItemKey(GUID* out) override;
  HRESULT GetItemFolder(std::string* out) override { return GetFolder(out); }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT GetItemName(std::string* out) override { return GetName(out); }

 private:
  SuiteContextPtr context_;
  std::mutex mutex_;
  KelLuventoProjectRecord record_;
};
