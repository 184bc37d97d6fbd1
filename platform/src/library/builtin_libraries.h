#pragma once
// The handheld's system libraries as tables of entry points inside the platform. The area that
// implements an entry point registers it here (at static initialisation, for example):
//     register_builtin_export(u"phone.dll", "PhoneMakeCall",
//                             reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&f)));
// An export by ordinal N is registered under the name "ordinal_N".
#include "platform/library.h"

#include <string>
#include <string_view>

namespace platform::library {

struct BuiltinLibrary;

// The system library with this file name ("touch.dll"), compared without case; null when the
// platform has no such library.
const BuiltinLibrary* find_builtin(std::u16string_view file_name);
const std::u16string& builtin_name(const BuiltinLibrary& library);
// The entry point, or null when the platform does not offer it.
FARPROC builtin_export(const BuiltinLibrary& library, const std::string& name);

// Adds an entry point to a system library (the library must be one of the platform's); a null
// function takes it away again.
bool register_builtin_export(std::u16string_view library, const char* name, FARPROC function);

} // namespace platform::library
