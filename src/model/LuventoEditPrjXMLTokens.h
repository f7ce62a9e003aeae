#pragma once
// The element and attribute names of the project file, in one table shared by the reader
// and the writer. The writer spells names exactly as the table does; the reader accepts
// them in any letter case.
#include <string_view>

class CLuventoEditPrjXMLTokens {
 public:
  enum Token {
    None = -1,
    PvProject = 0,
    Version,
    Update,
    Project,
    Creation,
    Modification,
    Name,
    Author,
    Description,
    Gid,
    Luvento,
    Settings,
    ConnectAtStart,
    StatusFolder,
    ConnState,
    Devices,
    Device,
    Url,
    UserName,
    Password,
    Room,
    AllRooms,
    PvAnalog,
    PvBinary,
    PvDate,
    PvString,
    VlType,
    Access,
    Value,
    PvUnit0,
    PvUnit1,
    PvItems,
    PvFolder,
    Count
  };

  virtual ~CLuventoEditPrjXMLTokens() = default;

  static std::string_view GetName(Token token);
  // The token of a tag or attribute name, compared without regard to ASCII letter case;
  // None when the name is not in the table.
  static Token Lookup(std::string_view name);
  // The element name under which a data point of the given kind is written; None for a
  // kind that has no element.
  static Token ElementForKind(int kind);
};
