#pragma once
// Folder texts from settings and hives may end in "/" or "\" (written on either system);
// files are joined to them with "/".
#include <string>

// The folder without the separators it ends in; a folder that is only separators is the
// root "/".
std::string WithoutTrailingSeparators(std::string folder);
// folder + "/" + name, joined as text: a name that starts with "/" stays below the folder
// instead of replacing it (callers that confine names still check them). An empty folder
// gives the name alone, an empty name the folder.
std::string JoinPath(const std::string& folder, const std::string& name);
