#include "app/document/restore_swap.h"

#include "app/document/backup.h"
#include "app/document/safe_file.h"

#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/path.h"

#include "platform/file.h"

#include <string_view>
#include <vector>

namespace {

enum class Step { none, aside, in, out, back, unknown };

constexpr std::string_view kStepNames[] = {"none", "aside", "in", "out", "back"};

bool exists(const std::u16string& path) {
    return GetFileAttributesW(os::expand_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Step read_step(const std::u16string& journal) {
    HANDLE file = CreateFileW(os::expand_path(journal).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return exists(journal) ? Step::unknown : Step::none;
    char text[16] = {};
    DWORD read = 0;
    const bool ok = ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    const std::string_view word(text, ok ? read : 0);
    for (std::size_t i = 1; i < std::size(kStepNames); ++i)
        if (word == kStepNames[i])
            return Step(i);
    return Step::unknown;
}

// The journal names the step only once it is on the storage; a kill never leaves half a name.
bool write_step(const std::u16string& journal, Step step) {
    const std::string_view word = kStepNames[std::size_t(step)];
    const bool written = replace_file(journal, [&](const std::u16string& temporary) {
        HANDLE file =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD done = 0;
        const bool ok =
            WriteFile(file, word.data(), DWORD(word.size()), &done, nullptr) && done == word.size();
        return CloseHandle(file) && ok;
    });
    if (!written)
        os::log_stream() << "restore: the journal could not be written\n";
    return written;
}

std::vector<std::u16string> backed_up_files(const std::u16string& folder) {
    std::vector<std::u16string> names;
    for (const std::u16string& name : folder_files(folder))
        if (is_backed_up_file(name))
            names.push_back(name);
    return names;
}

// Moves every backed-up file of `from` into `to`, over a file of the same name when `replace`
// is set; false at the first that does not go.
bool move_all(const std::u16string& from, const std::u16string& to, bool replace = false) {
    os::create_directories(to);
    for (const std::u16string& name : backed_up_files(from)) {
        const std::u16string target = os::expand_path(os::join_path(to, name));
        if (replace && exists(target))
            os::delete_file(target);
        if (!MoveFileW(os::expand_path(os::join_path(from, name)).c_str(), target.c_str())) {
            os::log_stream() << "restore: " << name << " could not be moved\n";
            return false;
        }
    }
    return true;
}

bool delete_all(const std::u16string& folder) {
    bool all = true;
    for (const std::u16string& name : backed_up_files(folder))
        all = os::delete_file(os::join_path(folder, name)) && all;
    return all;
}

// Does the step, and the ones after it; true when the new set ends in place. Each step is
// written to the journal only once the one before it is done, so the journal always names a
// step that can start again from the files as they stand.
bool carry_on(const RestoreSwap& swap, Step step) {
    for (;;) {
        Step next = Step::none;
        switch (step) {
        case Step::aside:
            next = move_all(swap.commands, swap.aside) ? Step::in : Step::back;
            break;
        case Step::in:
            next = move_all(swap.staging, swap.commands) ? Step::none : Step::out;
            break;
        case Step::out:
            if (!delete_all(swap.commands))
                return false;
            next = Step::back;
            break;
        case Step::back:
            if (!move_all(swap.aside, swap.commands, true))
                return false;
            next = Step::none;
            break;
        case Step::none:
        case Step::unknown:
            return false;
        }
        if (next == Step::none) {
            remove_folder(swap.staging);
            remove_folder(swap.aside);
            if (!os::delete_file(swap.journal))
                return false;
            return step == Step::in;
        }
        if (!write_step(swap.journal, next))
            return false;
        step = next;
    }
}

} // namespace

bool swap_in_staged(const RestoreSwap& swap) {
    remove_folder(swap.aside);
    if (!write_step(swap.journal, Step::aside))
        return false;
    return carry_on(swap, Step::aside);
}

bool finish_interrupted_swap(const RestoreSwap& swap) {
    Step step = read_step(swap.journal);
    if (step == Step::unknown) {
        os::log_stream() << "restore: the journal cannot be read; the swap is left as it is\n";
        return false;
    }
    // Files aside with no journal are the old set of a swap that kept none: they go back over
    // any new file of the same name.
    if (step == Step::none && !backed_up_files(swap.aside).empty()) {
        if (!write_step(swap.journal, Step::back))
            return false;
        step = Step::back;
    }
    if (step == Step::none) {
        remove_folder(swap.staging);
        remove_folder(swap.aside);
        return true;
    }
    os::log_stream() << "restore: a restore was cut short; it is carried on\n";
    carry_on(swap, step);
    return read_step(swap.journal) == Step::none;
}
