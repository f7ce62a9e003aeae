#pragma once
// Class ids, result codes and fixed identifiers of the suite's components, as the
// editor and the suite's other programs know them.
#include "platform/Guid.h"
#include "platform/HResult.h"

namespace suite {

// Station and its packet classes.
constexpr GUID CLSID_KelAStation = GUID::FromLiteral("1FB9CB79-FD3E-4B61-B837-FE61660E2175");
constexpr GUID CLSID_KelAPacketList = GUID::FromLiteral("F3C6B1F6-C298-41A3-B38C-899BE85019D9");
constexpr GUID CLSID_KelAPacket = GUID::FromLiteral("EE4747C8-E868-44E3-B4E1-DB664403C5DF");
constexpr GUID CLSID_KelAPacketValue = GUID::FromLiteral("A9AA0264-AF24-43A8-BADE-5123DA889B57");
constexpr GUID CLSID_KelAPacketCarrier = GUID::FromLiteral("776B63E7-3F35-4387-9064-3A8E5EABB7EC");

// The project-information component's creatable classes.
constexpr GUID CLSID_KelLuventoProjects = GUID::FromLiteral("3AAA477B-1DB2-48E5-BAAA-40962093E73A");
constexpr GUID CLSID_KelLuventoProjectProcess = GUID::FromLiteral("F47D9F34-0190-4133-BC79-DCFA548DDA47");
// The component a Luvento project names in its record.
constexpr GUID CLSID_KelLuventoComponent = GUID::FromLiteral("D71603B6-FE6D-45B5-95CA-F414AEA0BF84");

// Interface ids under which errors of the station and of the project calls are raised.
constexpr GUID IID_KelAStationInstance = GUID::FromLiteral("5F083545-E6C9-40CC-8B19-1765D9E26F73");
constexpr GUID IID_KelALuventoErrorSource = GUID::FromLiteral("EA24A4FB-AFC5-41E9-B368-F3EA8ACFE565");

// The right that lets a user edit projects and installations.
constexpr GUID RIGHT_Edit = GUID::FromLiteral("2DA23166-467B-4796-A630-F497DEFB054C");
// The key under which the editor's data of a project is kept.
constexpr GUID KEY_LuventoEditor = GUID::FromLiteral("B4304BE1-28A8-4BE5-B02E-98ACBC3A9C88");

constexpr HRESULT KELA_E_NAME_INVALID = MakeHResult(0x8004A001u);
constexpr HRESULT KELA_E_NAME_IN_USE = MakeHResult(0x8004A002u);
constexpr HRESULT KELA_E_NOT_LOGGED_IN = MakeHResult(0x8004A005u);
constexpr HRESULT KELA_E_PROJECT_IN_USE = MakeHResult(0x8004A065u);
constexpr HRESULT KELA_E_NO_PROJECT = MakeHResult(0x8004A066u);
constexpr HRESULT KELA_E_PROJECT_LOCKED = MakeHResult(0x8004A067u);

// Packet kinds, codes, states and status values.
enum PacketKind : std::int16_t { kStationEvent = 1, kDataPoint = 2, kStatusEvent = 3 };
enum StationCode : std::int32_t { kUserLogin = 2, kUserLogout = 3 };
enum ConnectionState : std::int32_t { kConnected = 1, kNotConnected = 2 };
enum PacketStatus : std::int32_t { kStatusReadAnswer = 20, kStatusValue = 192 };

}  // namespace suite
