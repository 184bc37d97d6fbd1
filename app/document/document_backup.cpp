// Backup and restore of the trained commands.
#include "app/document/backup.h"
#include "app/document/document.h"
#include "app/document/restore_swap.h"

#include "foundation/log.h"
#include "ui/forms/wait_cursor.h"

namespace {

// Beside the commands folder: the restored files before they go in, the files they replace
// until the restore is through, and the step the swap is at.
const RestoreSwap kSwap = {kCommandsFolder, u"%app_path%/commands.restoring",
                           u"%app_path%/commands.replaced", u"%app_path%/commands.swap"};

} // namespace

bool Document::backup(const std::u16string& path) {
    ui::WaitCursor wait;
    const bool written = write_backup(path, kCommandsFolder);
    if (!written)
        os::log_stream() << "Document::backup: " << path << " was not written\n";
    return written;
}

bool Document::finish_interrupted_restore() {
    return finish_interrupted_swap(kSwap);
}

bool Document::restore(const std::u16string& path) {
    ui::WaitCursor wait;
    // A restore a kill cut short is finished first: its aside folder must not be taken for this
    // one's.
    if (!finish_interrupted_restore()) {
        os::log_stream() << "Document::restore: an earlier restore could not be finished\n";
        return false;
    }
    if (!stage_backup(path, kSwap.staging)) {
        remove_folder(kSwap.staging);
        return false;
    }
    // A swap that stops with its journal left is carried on at the next start: what it staged
    // stays for it.
    if (!swap_in_staged(kSwap))
        return false;
    load_commands();
    build_available();
    return true;
}
