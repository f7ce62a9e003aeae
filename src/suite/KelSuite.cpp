/*
 * Registers a factory for each of the suite's eight class ids and unregisters the same eight. One
 * suite context is made per registration and shared by the projects root objects and the station;
 * the other classes are made without it. Each factory call makes a new object, except for the
 * station, which is made once and returned every time.
 */
#include "suite/KelSuite.h"

#include "platform/ClassRegistry.h"
#include "suite/KelAPacket.h"
#include "suite/KelAPacketCarrier.h"
#include "suite/KelAPacketList.h"
#include "suite/KelAPacketValue.h"
#include "suite/KelAStation.h"
#include "suite/KelLuventoComponent.h"
#include "suite/KelLuventoProjectProcess.h"
#include "suite/KelLuventoProjects.h"
#include "suite/SuiteIds.h"

namespace {
template <class T, class Interface, class... Args>
ClassFactory FactoryOf(Args... args) {
  // The arguments are captured by value, so the factory holds its own copy of each, such as a
  // reference on the shared context.
  return [args...]() -> ComPtr<IUnknown> {
    auto object = MakeCom<T>(args...);
    // The object is cast to the given interface before the IUnknown conversion, so the conversion
    // goes through that one interface base.
    return ComPtr<IUnknown>(static_cast<Interface*>(object.Get()));
  };
}
}  // namespace

void RegisterSuiteClasses(const std::filesystem::path& dataFolder, const IClock& clock) {
  auto context = std::make_shared<CKelSuiteContext>(dataFolder, clock);
  CoRegisterClass(suite::CLSID_KelAPacket, FactoryOf<CKelAPacket, IKelAPacket>());
  CoRegisterClass(suite::CLSID_KelAPacketValue, FactoryOf<CKelAPacketValue, IKelAPacketValue>());
  CoRegisterClass(suite::CLSID_KelAPacketList, FactoryOf<CKelAPacketList, IKelAPacketList>());
  CoRegisterClass(suite::CLSID_KelAPacketCarrier, FactoryOf<CKelAPacketCarrier, IKelAPacketCarrier>());
  CoRegisterClass(suite::CLSID_KelLuventoProjects,
                  FactoryOf<CKelLuventoProjects, KELLUVENTOOBJECTS::IKelALuventoProjects>(context));
  CoRegisterClass(suite::CLSID_KelLuventoProjectProcess,
                  FactoryOf<CKelLuventoProjectProcess, KELLUVENTOOBJECTS::IKelALuventoProjectProcess>());
  CoRegisterClass(suite::CLSID_KelLuventoComponent, FactoryOf<CKelLuventoComponent, IKelAComponent>());
  // One station per process: every creation gives the same station, with one login state.
  ComPtr<IKelAStation> station(static_cast<IKelAStation*>(MakeCom<CKelAStation>(context).Get()));
  // The lambda holds a reference on the station, which keeps it alive while the factory exists.
  CoRegisterClass(suite::CLSID_KelAStation, [station]() -> ComPtr<IUnknown> { return ComPtr<IUnknown>(station.Get()); });
}

void UnregisterSuiteClasses() {
  for (const GUID& clsid : {suite::CLSID_KelAPacket, suite::CLSID_KelAPacketValue, suite::CLSID_KelAPacketList,
                            suite::CLSID_KelAPacketCarrier, suite::CLSID_KelLuventoProjects,
                            suite::CLSID_KelLuventoProjectProcess, suite::CLSID_KelLuventoComponent,
                            suite::CLSID_KelAStation})
    CoUnregisterClass(clsid);
}
