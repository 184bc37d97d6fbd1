#pragma once
// Which program opens a document: the registry's classes, as on the handheld. ".ext" names a
// class whose "Shell\Open\Command" holds the command, "%1" standing for the document.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The class of documents with this extension (".htm": "htmlfile"), or nothing when none is set.
std::optional<std::u16string> document_class(std::u16string_view extension);

// The open command of documents with this extension (".htm"), or nothing when none is set.
std::optional<std::u16string> open_command(std::u16string_view extension);

// A command split into its program and the rest of its line, with "%1" replaced by `document`
// and "%*" by `parameters`. Nothing when the command names no program.
struct OpenCommand {
    std::u16string program;
    std::u16string line;
};
std::optional<OpenCommand> fill_open_command(std::u16string_view command,
                                             std::u16string_view document,
                                             std::u16string_view parameters);

} // namespace platform
