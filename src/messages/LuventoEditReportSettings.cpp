/*
 * Each address is its folder joined with its file name by JoinPath.
 */
#include "messages/LuventoEditReportSettings.h"

#include "platform/PathJoin.h"

std::string CLuventoEditReportSettings::PageAddress() const { return JoinPath(htmlPath, html); }
std::string CLuventoEditReportSettings::PrintTemplateAddress() const { return JoinPath(printTemplatePath, printTemplate); }
