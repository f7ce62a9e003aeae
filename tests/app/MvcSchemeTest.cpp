// The subject/observer scheme: who is told, in which order, and how long messages live.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppStationMsg.h"
#include "app/MvcModel.h"
#include "app/MvcObserver.h"
#include "app/UpdateMessage.h"

namespace {

// Appends its own name to the shared log on every update, so a test reads who was told and in what
// order; the log is held by pointer and must outlive the observer.
class NamedObserver : public CMvcObserver {
 public:
  NamedObserver(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(&log) {}
  void OnUpdate(ISubject*, IMessage*) override { log_->push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Counts its own destruction, so that the last release can be seen.
class CountedMsg : public CAppMsg {
 public:
  // Passes type 7 to CAppMsg; the counter is held by pointer because the destructor increments it,
  // so it must outlive the message.
  CountedMsg(int& destroyed) : CAppMsg(7), destroyed_(&destroyed) {}
  ~CountedMsg() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(MvcScheme, EveryObserverButTheSenderIsToldInRegistrationOrder) {
  std::vector<std::string> log;
  NamedObserver a("a", log), b("b", log), c("c", log);
  CMvcModel subject;
  subject.AddObserver(&a);
  subject.AddObserver(&b);
  subject.AddObserver(&c);
  auto* message = new CUpdateMessage(CUpdateMessage::kEverythingChanged);
  // Passing b as sender skips b, and the nullptr sender then reaches all three, which gives the
  // logged order a, c, a, b, c.
  subject.UpdateAllObservers(&b, message);
  subject.UpdateAllObservers(nullptr, message);
  // Drops the reference taken by new once both broadcasts are done.
  message->Release();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "a", "b", "c"}));
}

TEST(MvcScheme, RemovingAnObserverAddedTwiceRemovesBothEntriesAndItsReferences) {
  std::vector<std::string> log;
  NamedObserver a("a", log), b("b", log);
  CMvcModel subject;
  subject.AddObserver(&a);
  subject.AddObserver(&b);
  subject.AddObserver(&a);
  EXPECT_EQ(a.AddRef(), 3u) << "the subject holds two references";
  a.Release();
  // Removing a drops both of its entries and both references the subject took, so the next AddRef
  // returns 1 and only b is told afterwards.
  subject.RemoveObserver(&a);
  EXPECT_EQ(subject.GetObserverCount(), 1);
  EXPECT_EQ(a.AddRef(), 1u);
  a.Release();
  auto* message = new CAppMsg(1);
  subject.UpdateAllObservers(nullptr, message);
  message->Release();
  EXPECT_EQ(log, std::vector<std::string>{"b"});
}

TEST(MvcScheme, AnObserverThatRemovesItselfWhileToldLeavesTheOthersTold) {
  std::vector<std::string> log;
  CMvcModel subject;
  NamedObserver b("b", log);
  struct Leaver : CMvcObserver {
    CMvcModel* subject;
    // Removes itself from inside the broadcast, so UpdateAllObservers must keep going over a list
    // that shrinks under it; b is still told and one observer remains.
    void OnUpdate(ISubject*, IMessage*) override { subject->RemoveObserver(this); }
  } leaver;
  leaver.subject = &subject;
  subject.AddObserver(&leaver);
  subject.AddObserver(&b);
  auto* message = new CAppMsg(1);
  subject.UpdateAllObservers(nullptr, message);
  message->Release();
  EXPECT_EQ(log, std::vector<std::string>{"b"});
  EXPECT_EQ(subject.GetObserverCount(), 1);
}

TEST(MvcScheme, MessagesAnswerTheirGuidsAndDieWithTheirLastReference) {
  int destroyed = 0;
  auto* message = new CountedMsg(destroyed);
  // IMessage and CAppMsg ids answer with the IMessage pointer, IRefCount with the IRefCount
  // pointer, and an id of a class the message is not answers nullptr.
  EXPECT_EQ(message->QueryGuid(IMessage::IID), static_cast<IMessage*>(message));
  EXPECT_EQ(message->QueryGuid(CAppMsg::CLSID), static_cast<IMessage*>(message));
  EXPECT_EQ(message->QueryGuid(IRefCount::IID), static_cast<IRefCount*>(message));
  EXPECT_EQ(message->QueryGuid(CAppStationMsg::CLSID), nullptr);
  message->AddRef();
  message->Release();
  EXPECT_EQ(destroyed, 0);
  // The AddRef/Release pair left the creator's reference, so this release is the last and runs the
  // destructor once.
  message->Release();
  EXPECT_EQ(destroyed, 1);

  // The station message reports type 1 and answers CAppMsg::CLSID as well as its own, whereas
  // CUpdateMessage answers its own id but not CAppMsg::CLSID.
  auto* station = new CAppStationMsg(nullptr);
  EXPECT_EQ(station->GetType(), 1u);
  EXPECT_NE(station->QueryGuid(CAppStationMsg::CLSID), nullptr);
  EXPECT_NE(station->QueryGuid(CAppMsg::CLSID), nullptr);
  station->Release();

  // Built with only a type and one GUID, so param1 reads 0 and the second GUID is null.
  auto* update = new CUpdateMessage(50, GUID::FromLiteral("11111111-2222-3333-4444-555555555555"));
  EXPECT_EQ(update->GetParam1(), 0);
  EXPECT_TRUE(update->GetSecondGuid().IsNull());
  EXPECT_NE(update->QueryGuid(CUpdateMessage::CLSID), nullptr);
  EXPECT_EQ(update->QueryGuid(CAppMsg::CLSID), nullptr);
  update->Release();
}

TEST(MvcScheme, DestroyingTheSubjectReleasesItsObservers) {
  std::vector<std::string> log;
  NamedObserver a("a", log);
  {
    CMvcModel subject;
    subject.AddObserver(&a);
    subject.AddObserver(&a);
  }
  // The subject added a twice and was destroyed at the end of the block; AddRef returning 1 shows
  // the destructor released both references.
  EXPECT_EQ(a.AddRef(), 1u);
  a.Release();
}

}  // namespace
