#pragma once
// The entry of every program of the handheld. The platform starts a program with its raw command
// line as one string, never split into arguments, and calls the program's WinMain with the
// program's instance handle, no previous instance, that line and the show command. A program
// links the library "program_entry" and defines WinMain; its result is the exit code.
#include "platform/types.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show_command);
