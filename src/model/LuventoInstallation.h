#pragma once
// One Luvento box: its address, credentials, room and its twelve data points, and the
// HTTP session through which data point values reach the box.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/LuventoBoxHost.h"
#include "model/LuventoDataPoint.h"
#include "model/LuventoFadeWatch.h"
#include "platform/Utf8.h"

#include "box/BoxRequestQueue.h"

class CLuventoBoxSession;

// The quantities one request carries are a parameter group: red, green, blue and white
// together, X and Y together, every other quantity alone. Its number is that of the group's
// first quantity; its quantities come in the order they are sent.
int LuventoParameterGroup(int type);
std::vector<int> LuventoGroupTypes(int type);

// Texts are repaired as the data points' are (Utf8Repair); the password is not.
class CLuventoInstallation {
 public:
  static constexpr int kDataPointCount = 12;

  explicit CLuventoInstallation(ILuventoBoxHost& host = NullBoxHost());
  virtual ~CLuventoInstallation();
  CLuventoInstallation(const CLuventoInstallation&) = delete;
  CLuventoInstallation& operator=(const CLuventoInstallation&) = delete;

  virtual GUID GetGid() const { return gid_; }
  virtual void SetGid(const GUID& gid) {
    gid_ = gid;
    NoteGidChanged();
  }

  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = Utf8Repair(name); }
  // A change of address or credentials while connected starts a new session with the box
  // (no cookies or Digest state of the old one) for the requests that start from then on.
  // The address never holds a password: one written into it ("user:password@") becomes
  // the installation's password, kept and sent as the separate one is (Digest), and the
  // user named there is used when no separate user name is given. Control characters are
  // dropped (entry refuses them).
  std::string GetUrl() const { return url_; }
  void SetUrl(const std::string& url);
  std::string GetUserName() const { return userName_; }
  void SetUserName(const std::string& userName) { ChangeSessionText(userName_, Utf8Repair(userName)); }
  std::string GetPassword() const { return password_; }
  // Kept byte for byte: it goes to the box as given and is stored only enciphered.
  void SetPassword(const std::string& password) { ChangeSessionText(password_, password); }
  std::string GetDescription() const { return description_; }
  void SetDescription(const std::string& description) { description_ = Utf8Repair(description); }
  std::uint32_t GetRoom() const { return room_; }
  // Rooms 0..15 are kept; anything larger becomes room 0.
  void SetRoom(std::uint32_t room) { room_ = room <= 15 ? room : 0; }
  bool GetAllRooms() const { return allRooms_ != 0; }
  void SetAllRooms(bool allRooms) { allRooms_ = allRooms ? 1 : 0; }

  int GetDataPointCount() const { return kDataPointCount; }
  // Index order 0..11 (display and file order); null outside.
  CLuventoDataPoint* GetDataPointAt(int index);
  const CLuventoDataPoint* GetDataPointAt(int index) const;
  // By quantity 1..12; null outside.
  CLuventoDataPoint* GetDataPointByType(int type);
  const CLuventoDataPoint* GetDataPointByType(int type) const;
  CLuventoDataPoint* FindDataPoint(const GUID& gid);

  using Completion = CLuventoBoxRequestQueue::Completion;

  bool Connect();
  // Cancels the requests in flight and waiting, without completions.
  bool Disconnect();
  bool IsConnected() const { return requests_ != nullptr; }
  // Queues a GET of url?query on this installation's session; false when not connected
  // or too many requests wait. The result goes to the Luvento list when the request
  // finishes, then done runs (on the thread that dispatches the transport).
  bool SendRequest(const std::string& query, Completion done = {});
  // Queues the request that the new value of the data point calls for, with a snapshot of
  // the values it carries; false when nothing was queued. The "Start sequence" switch
  // starts or stops the sequence at once, and done runs before this returns true. While
  // the request waits, a newer write of the same data point by the same answerer (a
  // caller's name for what its completion reports) replaces this one's completion: the
  // data point is answered once, with the value the box got.
  bool SendDataPoint(const GUID& dataPointGid, Completion done = {}, const std::string& answerer = {});
  // A fade's request for the parameter group of `type`, with the values the data points
  // hold now: the fade watch is not told (it is the fade's own), and a request that is not
  // `listed` goes through without a line of its own. False when nothing was queued.
  bool SendFadeStep(int type, Completion done, bool listed);
  // The fade running on this installation, told of every other write; none when none runs.
  void SetFadeWatch(ILuventoFadeWatch* watch) { fadeWatch_ = watch; }
  ILuventoFadeWatch* GetFadeWatch() const { return fadeWatch_; }
  // No request of this installation in flight or waiting.
  bool IsIdle() const { return !requests_ || requests_->IsIdle(); }
  // Checks a box that has had no request for a while: the address without parameters,
  // as the settings' Test sends it, not listed. Any HTTP answer but 401 counts as reached;
  // a change of what is known is a line (red when the box is lost). False when nothing
  // was queued.
  bool SendProbe();
  // How many requests have completed so far: a watcher tells an idle box by it.
  std::uint64_t CompletedRequests() const { return completed_; }
  // What another installation on the same box address learnt of it.
  void ShareBoxState(bool reached) { SetLastRequestFailed(!reached); }
  // The address the requests go to, without credentials: installations sharing it share a box.
  std::string BoxAddress() const { return RequestUrl(); }
  // The last request that completed was not carried out (no answer, refused credentials);
  // cleared by the next one that is. Watchers show the box as unavailable meanwhile.
  bool LastRequestFailed() const { return lastRequestFailed_; }
  // The last red line this installation's traffic gave (empty before any); a new one
  // counts as a change of the link, for those who show it.
  const std::string& GetLastRedLine() const { return lastRedLine_; }
  // Which colour data point was sent last (red..white, colour temperature, X or Y; 0
  // before any): the colour the box shows is made of that kind of value.
  int GetLastColourType() const { return lastColourType_; }
  // What the box was last sent for a quantity and took, since this program connected it;
  // before that the data point's own value. What the box shows is made of these, not of a
  // value typed and not yet written.
  double GetShownValue(int type) const;
  // The query SendDataPoint sends for a written data point; nothing for the sequence
  // data points and when a data point whose value would be sent lacks the write right.
  std::optional<std::string> BuildQuery(const CLuventoDataPoint& written) const;

 private:
  std::optional<std::string> BuildParameterList(const CLuventoDataPoint& written) const;
  bool Submit(CLuventoBoxRequest request, Completion done, const std::string& answerKey = {});
  std::shared_ptr<CLuventoBoxSession> OpenSession();
  void SetLastRequestFailed(bool failed);
  void ChangeSessionText(std::string& field, std::string value);
  // The address the requests go to: without any credentials.
  std::string RequestUrl() const;
  bool Judge(const CLuventoBoxResult& result, const CLuventoBoxRequest& request);
  void ReportRed(const std::string& text);
  bool SendWritten(const CLuventoDataPoint& written, Completion done, const std::string& answerKey, bool listed);
  void NoteColourType(int type);

  std::array<CLuventoDataPoint, kDataPointCount> dataPoints_;
  GUID gid_;
  std::string url_;
  std::string name_;
  std::string userName_;
  std::string password_;
  std::string description_;
  std::uint32_t room_ = 0;
  std::int32_t allRooms_ = 0;
  ILuventoBoxHost* host_;
  // Destroyed before the host's transport goes: the project closes first.
  std::unique_ptr<CLuventoBoxRequestQueue> requests_;
  bool lastRequestFailed_ = false;
  std::uint64_t completed_ = 0;
  std::string lastRedLine_;
  int lastColourType_ = 0;
  std::map<int, double> taken_;  // by quantity: what the box took last
  ILuventoFadeWatch* fadeWatch_ = nullptr;
};

// The url as it may be shown: a password in "user:password@" is left out.
std::string UrlWithoutPassword(const std::string& url);
