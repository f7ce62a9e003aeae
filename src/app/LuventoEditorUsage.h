#pragma once
// What "KelLuventoEditor --help" prints: the start modes, the project identifier and the
// service mode.
extern const char* const kLuventoEditorUsage;
