// Shows what the base library does on this machine until the main program exists: the device
// root's folders, the path macros, a registry round trip and the switchable log.
#include "foundation/file_walk.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"

#include <cstdio>

namespace {

void print(const std::u16string& text) {
    std::printf("%s\n", liba::narrow(text).c_str());
}

} // namespace

// The registry part leaves a trace on the device: a run writes DemoRuns back, while Log is read
// and left as the user set it.
int main() {
    std::printf("Talkmesh foundation demonstration\n\nPath macros:\n");
    for (const char16_t* macro : {u"%app_full_name%", u"%app_path%", u"%my_documents%",
                                  u"%windows%", u"%startup%", u"%program_files%"})
        print(u"  " + std::u16string(macro) + u" = " + os::expand_path(macro));

    std::printf("\nFolders of the handheld:\n");
    os::FileCollector folders(os::FileCollector::DIRECTORIES);
    os::walk_directory(folders, u"", u"*", u"*", true);
    for (const auto& folder : folders.result())
        print(u"  \\" + folder);

    const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Zarni";
    // Starting at 0 makes a first run, with no stored count, store and print 1; a stored 4 becomes
    // 5. `runs` itself keeps the old count, which is why later lines add 1 again.
    DWORD runs = 0;
    os::reg_read_dword(key, u"DemoRuns", runs);
    os::reg_write_dword(key, u"DemoRuns", runs + 1);
    std::printf("\nRegistry: this demonstration ran %u time(s) on this device.\n", runs + 1);

    bool log_on = false;
    os::reg_read_bool(key, u"Log", &log_on);
    // This line goes to the log stream whatever `log_on` holds; the flag picks the closing message
    // and switches nothing by itself.
    os::log_stream() << "foundation demo: run " << int(runs + 1) << "\n";
    if (log_on)
        print(u"Log written to \\Temp\\" + os::expand_path(u"%app_name%") + u".txt");
    else
        std::printf("Logging is off (set DWORD Log=1 under %s to switch it on).\n",
                    liba::narrow(key).c_str());
    return 0;
}
