#pragma once
// The main program from the platform's call of its entry to the end of the process.
#include "platform/types.h"

#include <string>

// The program's name: its window class is "TegumarClass_Talkmesh".
inline constexpr const char16_t* kProgramName = u"Talkmesh";
inline constexpr const char16_t* kSkinName = u"Talkmesh_1.0";
inline constexpr const char16_t* kSkinPath = u"%app_path%/skins/default/default.skin";

// Hands the line to a running instance, or starts, runs the main form until "Exit" and ends.
// Always 0.
int run_talkmesh(HINSTANCE instance, const std::u16string& command_line);
