#pragma once
// The record of one project: identity, name, author, description, times, folder.
#include <string>

#include "platform/FileTime.h"
#include "platform/Unknown.h"

namespace KELLUVENTOOBJECTS {

struct IKelALuventoProjectInfo : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("0AF902AE-45D4-4676-B9CE-9D3E9621BCAA");
  virtual HRESULT GetId(GUID* out) = 0;                            // slot 3
  // Renames the project in the store at once (name codes, locked project).
  virtual HRESULT SetName(const std::string& name) = 0;            // slot 4
  virtual HRESULT GetName(std::string* out) = 0;                   // slot 5
  virtual HRESULT GetDescription(std::string* out) = 0;            // slot 6
  virtual HRESULT GetAuthor(std::string* out) = 0;                 // slot 7
  virtual HRESULT GetCreated(FileTime* out) = 0;                   // slot 8
  virtual HRESULT GetLastModified(FileTime* out) = 0;              // slot 9
  // The three setters change this record only; committing it stores them.
  virtual HRESULT SetDescription(const std::string& text) = 0;     // slot 10
  virtual HRESULT SetAuthor(const std::string& text) = 0;          // slot 11
  virtual HRESULT SetLastModified(FileTime t) = 0;                 // slot 12
  virtual HRESULT GetFolder(std::string* out) = 0;                 // slot 13
  virtual HRESULT GetComponentClassId(GUID* out) = 0;              // slot 14

 protected:
  ~IKelALuventoProjectInfo() = default;
};

}  // namespace KELLUVENTOOBJECTS
