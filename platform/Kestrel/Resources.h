#pragma once

#include <string>

// The launcher's string table, compiled in with the ids of its Windows resources.
namespace Kestrel {

inline constexpr int IDS_JDK_VARIABLE = 104;
inline constexpr int IDS_SETTINGS_DIRECTORY = 105;
inline constexpr int IDS_MAIN_CLASS = 106;
inline constexpr int IDS_CLASS_PATH = 107;
inline constexpr int IDS_COMMAND_LINE_PROCESSOR = 110;
inline constexpr int IDS_PROPERTIES_VARIABLE = 112;
inline constexpr int IDS_VM_OPTIONS_VARIABLE = 113;
inline constexpr int IDS_ERROR_CAPTION = 114;
inline constexpr int IDS_ERROR_FILE_OPTION = 115;
inline constexpr int IDS_HEAP_DUMP_OPTION = 116;
inline constexpr int IDS_SINGLE_INSTANCE = 117;
inline constexpr int IDS_PREDEFINED_OPTIONS = 129;
inline constexpr int IDS_BOOT_CLASS_PATH = 131;

// The text of the id, or the empty text when the table lacks it.
std::string LoadStringResource(int id);

// The IDE home of an executable path: the path without its file name and the
// folder holding it (/opt/ide for /opt/ide/bin/brindlestudio64); the empty text
// when the path has fewer than two "/".
std::string IdeHomeOf(const std::string& exePath);

// The launcher's error box: caption resource 114, the text as given.
void ShowError(const std::string& text);

}  // namespace Kestrel
