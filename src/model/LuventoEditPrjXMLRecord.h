/*
 * Keeps a project's gid, texts, folder and times in one plain struct and serves them through the
 * project-information interface. Each getter copies one field to the caller's pointer. Each setter
 * overwrites one field and always returns S_OK. The gid, folder and creation time have no setter,
 * so they stay as the constructor received them.
 */
#pragma once
// A project record that lives only in memory: what the writer needs when no
// project-information component is at hand (the command-line tool, tests, benchmarks).
#include <string>

#include "suite/IKelALuventoProjectInfo.h"

class CLuventoEditPrjXMLRecord final : public ComObject<KELLUVENTOOBJECTS::IKelALuventoProjectInfo> {
 public:
  // Everything the record serves; the times default to 0 and the gid to whatever GUID's own
  // constructor gives.
  struct Fields {
    GUID gid;
    std::string name, author, description, folder;
    FileTime created = 0, modified = 0;
  };
  explicit CLuventoEditPrjXMLRecord(Fields fields) : fields_(std::move(fields)) {}

  HRESULT GetId(GUID* out) override { return Get(fields_.gid, out); }
  HRESULT SetName(const std::string& name) override { return Put(fields_.name, name); }
  HRESULT GetName(std::string* out) override { return Get(fields_.name, out); }
  HRESULT GetDescription(std::string* out) override { return Get(fields_.description, out); }
  HRESULT GetAuthor(std::string* out) override { return Get(fields_.author, out); }
  HRESULT GetCreated(FileTime* out) override { return Get(fields_.created, out); }
  HRESULT GetLastModified(FileTime* out) override { return Get(fields_.modified, out); }
  HRESULT SetDescription(const std::string& text) override { return Put(fields_.description, text); }
  HRESULT SetAuthor(const std::string& text) override { return Put(fields_.author, text); }
  HRESULT SetLastModified(FileTime t) override { return Put(fields_.modified, t); }
  HRESULT GetFolder(std::string* out) override { return Get(fields_.folder, out); }
  // No component stands behind this record, so the class id is GUID_NULL.
  HRESULT GetComponentClassId(GUID* out) override { return Get(GUID_NULL, out); }

 private:
  template <class T>
  static HRESULT Get(const T& field, T* out) {
    // A null out pointer is the only failure any getter reports.
    if (!out) return E_POINTER;
    *out = field;
    return S_OK;
  }
  template <class T>
  static HRESULT Put(T& field, const T& value) {
    // Plain assignment with no check, so a setter never fails.
    field = value;
    return S_OK;
  }

  Fields fields_;
};
