#pragma once
// Hooks for tests: answers for the message boxes, dialogs and file dialogs a test's code opens, so
// a test runs them without blocking. Not part of the handheld's interface.
#include "platform/dialog.h"

// The next message box the process opens is answered with `answer` (IDOK, IDCANCEL, IDYES or
// IDNO) as soon as its loop runs, as if that button were tapped; an answer the box has no button
// for answers as Back does. Answers queue up, one per box, in order.
PLATFORM_API void PlatformTest_AnswerNextBox(int answer);
// The next dialog gets WM_COMMAND with `id` (BN_CLICKED, from the item with that id when there is
// one) once it is shown, as if that button were pressed. Queued, one per dialog.
PLATFORM_API void PlatformTest_PressInNextDialog(int id);
// The next file dialog takes `path` as if it were typed into its name row and OK pressed (a box
// it then asks is answered as PlatformTest_AnswerNextBox says); a null path presses Cancel. A
// dialog that stays open after an answer (a name refused, a folder's name) takes the next queued
// answer, or cancels when none is left. Queued in order.
PLATFORM_API void PlatformTest_AnswerNextFileDialog(LPCWSTR path);
// Drops the answers not used yet.
PLATFORM_API void PlatformTest_ClearDialogAnswers();
// How many message boxes the process has shown, and the last one's caption, text and type (the
// texts cut to fit, each buffer may be null).
PLATFORM_API int PlatformTest_LastBox(LPWSTR caption, int caption_size, LPWSTR text, int text_size,
                                      UINT* type);
