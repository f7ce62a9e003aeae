#pragma once
// What the project file reader and writer need of the main document: its installations,
// the connect-at-start flag and the two identities of the connection status export.
// The main document implements this; tools and tests use the plain holder below.
#include "model/LuventoInstallationMgr.h"
#include "platform/Guid.h"

class ILuventoEditPrjXMLDocument {
 public:
  virtual CLuventoInstallationMgr& GetInstallationMgr() = 0;
  virtual bool GetConnectAtStart() const = 0;
  virtual void SetConnectAtStart(bool connectAtStart) = 0;
  virtual GUID GetStatusFolderGid() const = 0;
  virtual void SetStatusFolderGid(const GUID& gid) = 0;
  virtual GUID GetConnectionStateGid() const = 0;
  virtual void SetConnectionStateGid(const GUID& gid) = 0;

 protected:
  ~ILuventoEditPrjXMLDocument() = default;
};

// The document's project data on its own, starting as a new document does: fresh
// status identities and connect-at-start cleared.
class CLuventoEditPrjXMLPlainDocument : public ILuventoEditPrjXMLDocument {
 public:
  CLuventoEditPrjXMLPlainDocument() = default;
  explicit CLuventoEditPrjXMLPlainDocument(ILuventoBoxHost& host) : installations_(host) {}
  virtual ~CLuventoEditPrjXMLPlainDocument() = default;

  CLuventoInstallationMgr& GetInstallationMgr() override { return installations_; }
  bool GetConnectAtStart() const override { return connectAtStart_; }
  void SetConnectAtStart(bool connectAtStart) override { connectAtStart_ = connectAtStart; }
  GUID GetStatusFolderGid() const override { return statusFolderGid_; }
  void SetStatusFolderGid(const GUID& gid) override { statusFolderGid_ = gid; }
  GUID GetConnectionStateGid() const override { return connectionStateGid_; }
  void SetConnectionStateGid(const GUID& gid) override { connectionStateGid_ = gid; }

 private:
  CLuventoInstallationMgr installations_;
  bool connectAtStart_ = false;
  GUID statusFolderGid_ = CoCreateGuid();
  GUID connectionStateGid_ = CoCreateGuid();
};
