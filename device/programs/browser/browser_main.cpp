// The handheld's browser, "\Windows\iexplore.exe": it opens web documents (the help pages) by
// naming the document it was given.
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/program_entry.h"

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    std::u16string document = command_line;
    if (document.size() >= 2 && document.front() == u'"' && document.back() == u'"')
        document = document.substr(1, document.size() - 2);
    const std::size_t slash = document.find_last_of(u'\\');
    const std::u16string name =
        slash == std::u16string::npos ? document : document.substr(slash + 1);
    return stand_in::run_window(u"Internet Explorer", name.empty() ? u"Internet Explorer" : name,
                                document);
}
