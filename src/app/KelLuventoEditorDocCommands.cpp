// The main document's commands and their enabling rules. A command runs only while its
// rule holds, whether it comes from a menu, a key or a posted command.
#include <algorithm>
#include <filesystem>

#include "app/KelLuventoEditorDoc.h"
#include "app/LuventoDocCommands.h"
#include "app/UpdateMessage.h"
#include "model/BoxUrl.h"
#include "model/LuventoEditPrjXMLWriter.h"
#include "platform/Colour.h"
#include "platform/ComError.h"
#include "platform/PathJoin.h"
#include "platform/StrPrintf.h"
#include "resources/StringTable.h"

using namespace KELLUVENTOOBJECTS;

namespace {

std::uint32_t ClampRoom(std::uint32_t shown) { return std::clamp<std::uint32_t>(shown, 1, 8); }

void TakeOver(const CLuventoInstallationDialogData& data, CLuventoInstallation& installation) {
  installation.SetName(data.name);
  installation.SetUrl(data.url);
  // A password written into the address wins over the field, as the dialog's Test uses it.
  if (!CLuventoBoxUrl::Parse(data.url).password) installation.SetPassword(data.password);
  installation.SetUserName(data.userName);
  installation.SetRoom(ClampRoom(data.room) - 1);
  installation.SetAllRooms(data.allRooms);
}

}  // namespace

bool CKelLuventoEditorDoc::IsCommandEnabled(unsigned id) const {
  const bool open = HasProject();
  const bool edit = open && MayEdit();
  const bool connected = installations_.AreAllConnected();
  switch (id) {
    case ID_FILE_SAVE:
    case ID_LUVENTO_NEW_INSTALLATION:
    case ID_LUVENTO_SETTINGS:
    case ID_LUVENTO_PROJECT_PROPERTIES:
    case ID_LUVENTO_RESERVED_32810:
    case ID_LUVENTO_RESERVED_32853:
      return edit;
    case ID_LUVENTO_DELETE_INSTALLATION:
    case ID_LUVENTO_INSTALLATION_SETTINGS:
      return edit && !connected && ui_ && !ui_->GetSelectedInstallation().IsNull();
    case ID_LUVENTO_CONNECT:
      return open && !GetProjectId().IsNull() && !connected;
    case ID_LUVENTO_DISCONNECT:
      return connected && MayEdit();
    case ID_LUVENTO_REPORT:
      return open;
    case ID_LUVENTO_ARCHIVE_SETTINGS:
      return MayEdit();
    case ID_LUVENTO_RESERVED_32860:
      return true;
    default:
      return false;
  }
}

HRESULT CKelLuventoEditorDoc::OnCommand(unsigned id) {
  if (!IsCommandEnabled(id)) return S_FALSE;
  try {
    switch (id) {
      case ID_FILE_SAVE: {
        HRESULT hr = Save();
        if (FAILED(hr) && ui_) ui_->ShowMessageBox(lastSaveError_, ILuventoDocUserInterface::BoxKind::Stop);
        return hr;
      }
      case ID_LUVENTO_NEW_INSTALLATION:
        return NewInstallation();
      case ID_LUVENTO_DELETE_INSTALLATION:
        return DeleteInstallation();
      case ID_LUVENTO_INSTALLATION_SETTINGS:
        return EditInstallation();
      case ID_LUVENTO_SETTINGS:
        return EditLuventoSettings();
      case ID_LUVENTO_CONNECT:
        Connect();
        return S_OK;
      case ID_LUVENTO_DISCONNECT:
        Disconnect();
        return S_OK;
      case ID_LUVENTO_REPORT:
        return CopyReport();
      case ID_LUVENTO_PROJECT_PROPERTIES:
        return EditProjectProperties();
      case ID_LUVENTO_ARCHIVE_SETTINGS:
        return EditArchiveSettings();
      default:
        return S_OK;  // the commands without an action
    }
  } catch (const ComError& e) {
    return e.Error();
  }
}

HRESULT CKelLuventoEditorDoc::NewInstallation() {
  CLuventoInstallationDialogData data;
  GUID created;
  if (ui_ && ui_->EditInstallationSettings(data)) {
    if (CLuventoInstallation* installation = installations_.AddNew()) {
      TakeOver(data, *installation);
      created = installation->GetGid();
      // A connected project stays connected: the new box joins it.
      if (connected_) {
        const bool joined = installation->Connect();
        messages_->AddLuventoMessage(
            StrPrintfV(LoadResourceString(joined ? IDS_INSTALLATION_JOINED : IDS_INSTALLATION_NOT_JOINED).c_str(),
                       installation->GetName().c_str()),
            joined ? colours::kNormal : colours::kError);
        SetConnectionState(installations_.AreAllConnected());
      }
    } else {
      ui_->ShowMessageBox(LoadResourceString(IDS_ERR_CREATE_INSTALLATION), ILuventoDocUserInterface::BoxKind::Warning);
    }
  }
  MarkModified();
  // Whatever the outcome, the tree and views rebuild; a new installation is selected.
  Update(CUpdateMessage::kEverythingChanged, AsObserver());
  if (ui_ && !created.IsNull()) ui_->SelectInstallation(created);
  return S_OK;
}

HRESULT CKelLuventoEditorDoc::DeleteInstallation() {
  CLuventoInstallation* installation = installations_.Find(ui_->GetSelectedInstallation());
  if (!installation) return S_OK;
  std::string question = StrPrintfV(LoadResourceString(IDS_DELETE_INSTALLATION).c_str(), installation->GetName().c_str());
  if (ui_->ShowMessageBox(question, ILuventoDocUserInterface::BoxKind::YesNoQuestion) != ILuventoDocUserInterface::kYes)
    return S_OK;
  installations_.Remove(installation->GetGid());
  MarkModified();
  Update(CUpdateMessage::kEverythingChanged);
  return S_OK;
}

HRESULT CKelLuventoEditorDoc::EditInstallation() {
  CLuventoInstallation* installation = installations_.Find(ui_->GetSelectedInstallation());
  if (!installation) return S_OK;
  CLuventoInstallationDialogData data{installation->GetName(),     installation->GetUrl(),
                                      installation->GetUserName(), installation->GetPassword(),
                                      installation->GetRoom() + 1, installation->GetAllRooms()};
  if (ui_->EditInstallationSettings(data)) {
    TakeOver(data, *installation);
    NoteInstallationsEdited();
    MarkModified();
  }
  ui_->RedrawGroupTree();
  return S_OK;
}

HRESULT CKelLuventoEditorDoc::EditLuventoSettings() {
  bool connectAtStart = connectAtStart_;
  if (ui_ && ui_->EditLuventoSettings(connectAtStart)) {
    connectAtStart_ = connectAtStart;
    MarkModified();
  }
  return S_OK;
}

// The report shows the project as the window holds it, saved or not: the copy is made from
// the open project, with what was typed into a cell, never from the file on the disk. The
// report folder's copy leaves the passwords out: the report page never needs them. Joined
// as the report window joins the page's address, so that the page finds the copy beside it.
HRESULT CKelLuventoEditorDoc::CopyReport() {
  const std::string reportFile = JoinPath(settings_->GetReportHtmlPath(), kReportFileName);
  Update(CUpdateMessage::kAboutToSave);
  ComPtr<IKelALuventoProjectInfo> record;
  HRESULT hr = model_->GetProjectInfo(record.Put());
  if (FAILED(hr) || !record) {
    messages_->AddSystemMessage(
        StrPrintfV(LoadResourceString(IDS_PROJECT_RECORD_FAILED).c_str(), static_cast<unsigned>(hr)), colours::kError);
    return FAILED(hr) ? hr : E_POINTER;
  }
  std::error_code reason;
  hr = CLuventoEditPrjXMLWriter(settings_->GetProjectPasswordKey())
           .WriteReportCopy(this, record.Get(), reportFile, &reason);
  if (FAILED(hr)) {
    // The page would show an old copy, or none, as if it were the project.
    std::string text = StrPrintfV(LoadResourceString(IDS_REPORT_COPY_FAILED).c_str(), reportFile.c_str(),
                                  reason.message().c_str());
    messages_->AddSystemMessage(text, colours::kError);
    if (ui_) ui_->ShowMessageBox(text, ILuventoDocUserInterface::BoxKind::Stop);
    return hr;
  }
  if (ui_) ui_->OpenReport(reportFile);
  return S_OK;
}

HRESULT CKelLuventoEditorDoc::EditProjectProperties() {
  ComPtr<IKelALuventoProjectInfo> record;
  ThrowIfFailed(model_->GetProjectInfo(record.Put()), IKelALuventoProjectInfo::IID);
  std::string author, description;
  ThrowIfFailed(record->GetAuthor(&author), IKelALuventoProjectInfo::IID);
  ThrowIfFailed(record->GetDescription(&description), IKelALuventoProjectInfo::IID);
  if (!ui_ || !ui_->EditProjectProperties(author, description)) return S_OK;
  ThrowIfFailed(record->SetAuthor(author), IKelALuventoProjectInfo::IID);
  ThrowIfFailed(record->SetDescription(description), IKelALuventoProjectInfo::IID);
  ThrowIfFailed(model_->CommitProjectInfo(record.Get()), IKelALuventoProjectInfo::IID);
  return S_OK;
}

HRESULT CKelLuventoEditorDoc::EditArchiveSettings() {
  std::uint32_t fileSize = settings_->GetMaxFileSize();
  std::uint32_t archiveSize = settings_->GetMaxArchiveSize();
  if (!ui_ || !ui_->EditArchiveSettings(fileSize, archiveSize)) return S_OK;
  settings_->SetArchiveLimits(fileSize, archiveSize);
  if (archive_) archive_->SetLimits(fileSize, archiveSize);
  return S_OK;
}
