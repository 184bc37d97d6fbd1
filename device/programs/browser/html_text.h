#pragma once
// The readable text of a local HTML document, for the browser's page: its title and its blocks
// (headings, paragraphs, list items) with inline markup dropped, entities decoded and white space
// collapsed. Scripts, styles and the head's other parts are left out; nothing is fetched or run.
// Any bytes are read without harm; what is beyond the limits below is left out.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

enum class BlockKind { heading, paragraph, item };

struct Block {
    BlockKind kind = BlockKind::paragraph;
    int level = 0;       // a heading's level (1 to 6); a list item's nesting depth (1 up)
    std::u16string text; // one line break ('\n') for each <br>; the item's mark leads an item
};

struct HtmlText {
    std::u16string title;
    std::vector<Block> blocks;
};

// Documents longer than this are read up to it; a document holds at most kMaxBlocks blocks and a
// block at most kMaxBlockText characters.
inline constexpr std::size_t kMaxDocument = std::size_t(1) << 20;
inline constexpr std::size_t kMaxBlocks = 20000;
inline constexpr std::size_t kMaxBlockText = 64 * 1024;
inline constexpr std::size_t kMaxListDepth = 8;

// A file's bytes as text: UTF-16 with its byte-order mark, else UTF-8 (a mark or none), where a
// byte that is no part of UTF-8 stands for itself (Latin-1).
std::u16string decode_document(std::string_view bytes);

HtmlText read_html(std::u16string_view html);

} // namespace browser
