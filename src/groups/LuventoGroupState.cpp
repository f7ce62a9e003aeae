/*
 * Derives what a group shows (on, a shared lightness, a shared colour, availability) from its
 * members' data points. GroupStateOf first narrows the members to the available ones, or keeps all
 * of them when none is available. Lightness and colour are set only when every judged member
 * agrees exactly.
 */
#include "groups/LuventoGroupState.h"

#include <algorithm>

#include "model/LuventoInstallation.h"

namespace {

// The colour the box was last told, without its lightness: the kind written last (the four
// channels when none was) and that kind's values.
std::vector<double> ColourValues(const CLuventoInstallation& installation) {
  const int last = installation.GetLastColourType();
  const int group = last == 0 ? LuventoParameterGroup(LuventoTypeRed) : LuventoParameterGroup(last);
  // The parameter group leads the vector, so members that last wrote different colour kinds never
  // compare equal, even with equal numbers.
  std::vector<double> values{static_cast<double>(group)};
  for (int type : LuventoGroupTypes(group)) values.push_back(installation.GetDataPointByType(type)->GetValue());
  return values;
}

}  // namespace

bool IsInstallationAvailable(const CLuventoInstallation& installation) {
  return installation.IsConnected() && !installation.LastRequestFailed();
}

CLuventoGroupState GroupStateOf(const std::vector<const CLuventoInstallation*>& members) {
  CLuventoGroupState state;
  state.members = static_cast<int>(members.size());
  std::vector<const CLuventoInstallation*> judged;
  for (const CLuventoInstallation* member : members)
    if (IsInstallationAvailable(*member)) judged.push_back(member);
  state.available = !judged.empty();
  if (judged.empty()) judged = members;
  // Reached only for an empty member list: members stays 0, and lightness and colour stay unset.
  if (judged.empty()) return state;

  auto lightnessOf = [](const CLuventoInstallation* m) {
    return m->GetDataPointByType(LuventoTypeLightness)->GetValue();
  };
  state.on = std::any_of(judged.begin(), judged.end(), [&](auto* m) { return lightnessOf(m) > 0; });
  const double lightness = lightnessOf(judged.front());
  // An exact double comparison, so 40 and 40.0001 count as mixed.
  if (std::all_of(judged.begin(), judged.end(), [&](auto* m) { return lightnessOf(m) == lightness; }))
    state.lightness = lightness;
  const std::vector<double> colour = ColourValues(*judged.front());
  if (std::all_of(judged.begin(), judged.end(), [&](auto* m) { return ColourValues(*m) == colour; }))
    state.colour = ColourOf(*judged.front());
  return state;
}
