// Shortcut files, written in the one encoding every reader of them shares.
#include "program_wire.h"
#include "shortcut_text.h"

#include "platform/file.h"
#include "platform/shell.h"

BOOL SHCreateShortcut(LPCWSTR shortcut, LPCWSTR target) {
    if (!shortcut || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string_view command_line(target);
    if (command_line.size() >
        platform::program_wire::kMaxPath + platform::program_wire::kMaxCommandLine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string bytes = platform::encode_shortcut(command_line);
    // CREATE_NEW fails when the shortcut already exists, leaving CreateFileW's error for the
    // caller. It also means that the deletion below can remove only a file this call made.
    HANDLE file = CreateFileW(shortcut, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    // Taken before CloseHandle and DeleteFileW, either of which may change the last error.
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (!ok) {
        // A partly written shortcut is not left behind, where its name would also block the next
        // attempt.
        DeleteFileW(shortcut);
        SetLastError(error);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
