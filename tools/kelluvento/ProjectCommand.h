#pragma once
#include <string>
#include <vector>

#include "model/LuventoEditPrjXMLDocument.h"
#include "platform/HResult.h"

// kelluvento project dump FILE [--show-secrets] / project resave IN OUT [...]:
// returns the exit status.
int RunProject(const std::vector<std::string>& args);
extern const char* const kProjectUsage;

// Loads a project file as the editor does; one line on standard error says what failed.
HRESULT LoadProjectFile(const std::string& file, CLuventoEditPrjXMLPlainDocument& document);
