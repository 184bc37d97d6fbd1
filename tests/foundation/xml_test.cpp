/*
 * Checks the XML helpers on documents built node by node, parsed from strings and read from files.
 * Loading, finding and appending report failure through an empty node, so the tests use a node as
 * a condition before going on. The fixture starts COM before each test and ends it afterwards; the
 * nodes are locals of the test bodies and are released before that. Files live under a temporary
 * device root, where tests write raw bytes and read saved ones back to compare.
 */
#include "foundation/file_info.h"
#include "foundation/xml.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using os::XmlNode;

class XmlDocuments : public ::testing::Test {
protected:
    // The assertion keeps a test body from running without COM. SUCCEEDED also accepts S_FALSE,
    // which means COM was already started on this thread and still needs its matching
    // CoUninitialize.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }

    void write(const std::string& handheld, const std::string& bytes) {
        const std::filesystem::path host = root_.host_path(handheld);
        std::filesystem::create_directories(host.parent_path());
        // Binary, so that deliberately odd bytes such as a lone E9 reach the file unchanged.
        std::ofstream(host, std::ios::binary) << bytes;
    }
    // A file that cannot be opened gives an empty string, so a comparison with expected content
    // fails plainly.
    std::string read(const std::string& handheld) {
        std::ifstream in(root_.host_path(handheld), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::u16string name_of(const XmlNode& node) {
        // The wrapper owns the string that the call hands over and frees it. The node must not be
        // empty, as it is dereferenced.
        CComBSTR name;
        node->get_nodeName(&name);
        return name.str();
    }
    static std::u16string attribute(const XmlNode& node, const std::u16string& name) {
        // Stays in place when the attribute is missing, which keeps a missing attribute apart from
        // one with an empty value.
        std::u16string value = u"<absent>";
        os::xml_get_attribute(node, name, value);
        return value;
    }

    test_support::TempDeviceRoot root_;
};

TEST_F(XmlDocuments, CommandsFileRoundTripsThroughAFile) {
    // Markup characters, both kinds of quote, white space that a parser turns into plain blanks
    // unless it is written as references, and characters that take two, three and four bytes in
    // UTF-8.
    const std::u16string tricky = u"a<b>&\"c\" 'd'\t\r\n \u00E9\u4E2D\U0001F600";
    XmlNode document = os::xml_new_document();
    ASSERT_TRUE(document);
    XmlNode commands = os::xml_append_element(document, u"Commands");
    ASSERT_TRUE(commands);
    for (int i = 0; i < 3; ++i) {
        XmlNode command = os::xml_append_element(commands, u"Command");
        ASSERT_TRUE(command);
        EXPECT_TRUE(os::xml_set_attribute(command, u"type", i == 0 ? u"0" : u"2"));
        EXPECT_TRUE(os::xml_set_attribute(command, u"name", i == 1 ? tricky : u"Mary home"));
        EXPECT_TRUE(os::xml_set_attribute(command, u"link", u"system commands/today"));
        EXPECT_TRUE(os::xml_set_attribute(command, u"id", u"0"));
        // An empty value must still be written, and come back as empty rather than absent.
        EXPECT_TRUE(os::xml_set_attribute(command, u"voice", u""));
    }
    // Saving does not create the folder, so it has to exist first.
    os::create_directories(u"/Program Files/Zarni/commands");
    ASSERT_TRUE(os::xml_save_file(document, u"/Program Files/Zarni/commands/commands.xml"));
    // With a start position of 0, rfind can match only at the very beginning; the result 0 means
    // the file opens with the declaration.
    EXPECT_EQ(read("/Program Files/Zarni/commands/commands.xml").rfind("<?xml", 0), 0u);

    XmlNode loaded = os::xml_load_file(u"/Program Files/Zarni/commands/commands.xml");
    ASSERT_TRUE(loaded);
    // The declaration is in the file but is not counted as a child of the document.
    EXPECT_EQ(os::xml_child_count(loaded), 1);
    XmlNode root = os::xml_find_child(loaded, u"Commands");
    ASSERT_TRUE(root);
    // The indentation the writer adds does not come back as text nodes.
    ASSERT_EQ(os::xml_child_count(root), 3);
    XmlNode second = os::xml_child_at(root, 1);
    EXPECT_EQ(name_of(second), u"Command");
    EXPECT_EQ(attribute(second, u"name"), tricky);
    EXPECT_EQ(attribute(second, u"type"), u"2");
    EXPECT_EQ(attribute(second, u"voice"), u"");
    EXPECT_EQ(attribute(second, u"missing"), u"<absent>");
    // An index past the end or below zero gives an empty node, not an error.
    EXPECT_FALSE(os::xml_child_at(root, 3));
    EXPECT_FALSE(os::xml_child_at(root, -1));
}

TEST_F(XmlDocuments, CommentsAndWhiteSpaceDoNotHideElements) {
    // The declared encoding does not matter for a string, whose characters are already decoded.
    XmlNode document = os::xml_load_string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                           u"<!-- written by hand -->\r\n"
                                           u"<Commands>\r\n"
                                           u"  <!-- the magic word -->\r\n"
                                           u"  <Command type=\"0\" name=\"Magic\"/>\r\n"
                                           u"  <Command type=\"1\"/>\r\n"
                                           u"</Commands>\r\n");
    ASSERT_TRUE(document);
    XmlNode root = os::xml_find_child(document, u"Commands");
    ASSERT_TRUE(root);
    // Comments are nodes (they count), blank runs between elements are not.
    ASSERT_EQ(os::xml_child_count(root), 3);
    XmlNode comment = os::xml_child_at(root, 0);
    EXPECT_EQ(name_of(comment), u"#comment");
    // A comment has no attributes: reading fails and leaves the output alone, and writing is
    // refused.
    std::u16string value = u"kept";
    EXPECT_FALSE(os::xml_get_attribute(comment, u"type", value));
    EXPECT_EQ(value, u"kept");
    EXPECT_FALSE(os::xml_set_attribute(comment, u"type", u"1"));
    // The search passes over the comment and returns the first of the two Command elements.
    EXPECT_EQ(attribute(os::xml_find_child(root, u"Command"), u"name"), u"Magic");
}

TEST_F(XmlDocuments, FindChildLooksOnlyAtDirectChildrenByExactName) {
    XmlNode document = os::xml_load_string(u"<a>text<b><c/></b><B/><b id=\"2\"/></a>");
    ASSERT_TRUE(document);
    XmlNode a = os::xml_find_child(document, u"a");
    ASSERT_TRUE(a);
    // The text, the two b elements and B make four; c is a grandchild and is neither counted nor
    // found.
    EXPECT_EQ(os::xml_child_count(a), 4);
    EXPECT_FALSE(os::xml_find_child(a, u"c"));
    // The second b has an id and the first has none, so "<absent>" proves that the first match is
    // returned.
    EXPECT_EQ(attribute(os::xml_find_child(a, u"b"), u"id"), u"<absent>");
    EXPECT_TRUE(os::xml_find_child(a, u"B"));
    EXPECT_EQ(name_of(os::xml_find_child(a, u"#text")), u"#text");
    EXPECT_FALSE(os::xml_find_child(nullptr, u"a"));
    EXPECT_EQ(os::xml_child_count(nullptr), 0);
}

TEST_F(XmlDocuments, MalformedOrUnsafeTextGivesNoDocument) {
    // Any DOCTYPE shown here gives no document, so no entity text from a file or from repeated
    // expansion reaches a caller. A forbidden character is refused in plain form and as a
    // reference: 1114112 is 110000 hex, one past the last code point, and the twenty-digit number
    // must not wrap round to a valid one. The length 10 keeps the NUL inside its string.
    const std::u16string inputs[] = {
        u"",
        u"<a>",
        u"<a></b>",
        u"<a/><b/>",
        u"just text",
        u"<a/>trailing",
        u"<a x=\"1\" x=\"2\"/>",
        u"<a x=1/>",
        u"<?xml version=\"1.0\"?>",
        u"<!DOCTYPE a [<!ENTITY e SYSTEM \"/Windows/secret.txt\">]><a>&e;</a>",
        u"<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;&x;\">]><a>&y;</a>",
        std::u16string(u"<a>\xD800</a>"),
        std::u16string(u"<a>x\0y</a>", 10),
        // Characters no XML document may hold, written out or as references.
        u"<a>x&#0;y</a>",
        u"<a v=\"&#x0;\"/>",
        u"<a>&#1;</a>",
        u"<a>\x1F</a>",
        u"<a>&#xFFFE;</a>",
        u"<a>&#xD800;</a>",
        u"<a>&#1114112;</a>",
        u"<a>&#99999999999999999999;</a>",
        u"<!-- \x01 --><a/>",
    };
    for (const std::u16string& text : inputs)
        EXPECT_FALSE(os::xml_load_string(text)) << std::string(text.begin(), text.end());
}

TEST_F(XmlDocuments, ReloadedDocumentSavesToTheSameBytes) {
    // The rows show how the writer protects content. Line breaks and tabs are added only where no
    // text is adjacent, because beside text they would become part of it. Text of white space
    // alone is written as references, since plain blanks between tags are dropped on loading. CR
    // is always a reference, as a parser would read it as LF. A bare ampersand is accepted on
    // loading and saved as &amp;.
    const struct {
        std::u16string text;
        std::string saved_root;
    } cases[] = {
        {u"<a></a>", "<a />"},
        {u"<a>x&#13;y&#10;&amp;&#x41;</a>", "<a>x&#13;y\n&amp;A</a>"},
        {u"<a>&&#13;&lt;&</a>", "<a>&amp;&#13;&lt;&amp;</a>"},
        {u"<a>&#32;</a>", "<a>&#32;</a>"},
        {u"<a><b/>&#9;&#10;<c/></a>", "<a>\n\t<b />&#9;&#10;<c />\n</a>"},
        {u"<a>t<![CDATA[ <raw> ]]> u</a>", "<a>t<![CDATA[ <raw> ]]> u</a>"},
        {u"<a v=\"&#9;&#10;&#13;&quot;'\"/>", "<a v=\"&#9;&#10;&#13;&quot;'\" />"},
        {u"<a><!--c--><?p v?></a>", "<a>\n\t<!--c-->\n\t<?p v?>\n</a>"},
    };
    for (const auto& c : cases) {
        XmlNode document = os::xml_load_string(c.text);
        ASSERT_TRUE(document) << c.saved_root;
        ASSERT_TRUE(os::xml_save_file(document, u"/Temp/first.xml"));
        const std::string first = read("/Temp/first.xml");
        // The rows hold just the root; the declaration and the final line break are the same for
        // every document.
        EXPECT_EQ(first, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.saved_root + "\n");
        XmlNode again = os::xml_load_file(u"/Temp/first.xml");
        ASSERT_TRUE(again) << first;
        // Saving the reloaded file must change nothing, or a document would drift a little with
        // each load and save.
        ASSERT_TRUE(os::xml_save_file(again, u"/Temp/second.xml"));
        EXPECT_EQ(read("/Temp/second.xml"), first);
    }
}

TEST_F(XmlDocuments, DeeplyNestedDocumentSavesInSizeLinearInItsDepth) {
    // With one tab per level on every line, the opening and closing tags would need about 5000 x
    // 5000, or 25 million, tabs. The limit of 100 bytes a level allows 500,000 bytes in all, so
    // indentation must not keep growing with depth.
    constexpr int kDepth = 5000;
    std::u16string text;
    for (int i = 0; i < kDepth; ++i)
        text += u"<e>";
    for (int i = 0; i < kDepth; ++i)
        text += u"</e>";
    XmlNode document = os::xml_load_string(text);
    ASSERT_TRUE(document);
    ASSERT_TRUE(os::xml_save_file(document, u"/Temp/deep.xml"));
    const std::string saved = read("/Temp/deep.xml");
    EXPECT_LT(saved.size(), std::size_t(kDepth) * 100);
    XmlNode again = os::xml_load_file(u"/Temp/deep.xml");
    ASSERT_TRUE(again);
    ASSERT_TRUE(os::xml_save_file(again, u"/Temp/again.xml"));
    EXPECT_EQ(read("/Temp/again.xml"), saved);
}

TEST_F(XmlDocuments, DeclarationIsSkippedOnlyWhenItIsClosed) {
    EXPECT_TRUE(os::xml_load_string(u"<?xml version=\"1.0\"?><a/>"));
    EXPECT_TRUE(os::xml_load_string(u"<?pi?><a/>"));
    EXPECT_TRUE(os::xml_load_string(u"<a/>"));
    // No "?>" follows, so the declaration never ends and the <a/> behind it does not count as a
    // root.
    EXPECT_FALSE(os::xml_load_string(u"<?xml <a/>"));
}

TEST_F(XmlDocuments, FilesThatAreMissingMalformedOrForeignGiveNoDocument) {
    write("\\Temp\\bad.xml", "<Commands><Command></Commands>");
    // With no declaration the file is taken as UTF-8, where E9 announces two more bytes and '<' is
    // not one of them.
    write("\\Temp\\latin.xml", "<a>caf\xE9</a>"); // not UTF-8 and not declared otherwise
    // A DOCTYPE is refused in a file as it is in a string, even if the rest is well formed.
    write("\\Temp\\dtd.xml", "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>");
    EXPECT_FALSE(os::xml_load_file(u"/Temp/missing.xml"));
    EXPECT_FALSE(os::xml_load_file(u"/Temp/bad.xml"));
    EXPECT_FALSE(os::xml_load_file(u"/Temp/latin.xml"));
    EXPECT_FALSE(os::xml_load_file(u"/Temp/dtd.xml"));
}

TEST_F(XmlDocuments, UnicodeFilesWithAMarkLoad) {
    // Written low byte first, the leading U+FEFF becomes the bytes FF FE. There is no declaration,
    // so that mark alone tells the encoding.
    const std::u16string text = u"\uFEFF<a v=\"\u00E9\"/>";
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    write("\\Temp\\wide.xml", bytes);
    XmlNode document = os::xml_load_file(u"/Temp/wide.xml");
    ASSERT_TRUE(document);
    EXPECT_EQ(attribute(os::xml_find_child(document, u"a"), u"v"), u"\u00E9");
}

TEST_F(XmlDocuments, SaveNeedsADocumentWithARootElement) {
    XmlNode document = os::xml_new_document();
    // A document without a root would not be well-formed XML, so nothing is saved.
    EXPECT_FALSE(os::xml_save_file(document, u"/Temp/empty.xml"));
    XmlNode root = os::xml_append_element(document, u"Commands");
    // Only the document itself can be saved, not an element inside it, and the refusal leaves no
    // file behind.
    EXPECT_FALSE(os::xml_save_file(root, u"/Temp/element.xml"));
    EXPECT_FALSE(os::xml_save_file(nullptr, u"/Temp/null.xml"));
    EXPECT_FALSE(std::filesystem::exists(root_.host_path("/Temp/element.xml")));
    EXPECT_TRUE(os::xml_save_file(document, u"/Temp/ok.xml"));
    EXPECT_FALSE(os::xml_save_file(document, u"/No Such Folder/x.xml"));
}

TEST_F(XmlDocuments, FailedAttributeWritesAreReportedAndNotSaved) {
    XmlNode document = os::xml_new_document();
    XmlNode root = os::xml_append_element(document, u"Commands");
    ASSERT_TRUE(root);
    // Names that break the XML rules come first, then values holding characters that no document
    // may contain. The loader would refuse a file with such values, so they are stopped when set
    // and not when saved.
    const struct {
        std::u16string name;
        std::u16string value;
    } refused[] = {
        {u"", u"v"},
        {u"two words", u"v"},
        {u"1st", u"v"},
        {u"a<b", u"v"},
        {u"name", std::u16string(u"\xDC00")},
        {u"name", std::u16string(u"a\0b", 3)},
        {u"name", u"bell\x07"},
        {u"name", u"\xFFFF"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(os::xml_set_attribute(root, c.name, c.value));
    EXPECT_FALSE(os::xml_set_attribute(document, u"name", u"v"));
    EXPECT_FALSE(os::xml_set_attribute(nullptr, u"name", u"v"));
    EXPECT_TRUE(os::xml_set_attribute(root, u"name", u"first"));
    EXPECT_TRUE(os::xml_set_attribute(root, u"name", u"second")); // replaces
    ASSERT_TRUE(os::xml_save_file(document, u"/Temp/a.xml"));
    // The whole file is compared, so a trace of any refused attribute would show; setting a name
    // again replaces its value instead of adding a second one.
    EXPECT_EQ(read("/Temp/a.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Commands name=\"second\" />\n");
}

TEST_F(XmlDocuments, AppendElementRefusesASecondRootAndBadNames) {
    XmlNode document = os::xml_new_document();
    // A refused name must not use up the place of the root: the next append succeeds.
    EXPECT_FALSE(os::xml_append_element(document, u"not a name"));
    XmlNode root = os::xml_append_element(document, u"Commands");
    ASSERT_TRUE(root);
    // An XML document has exactly one root element.
    EXPECT_FALSE(os::xml_append_element(document, u"Another"));
    EXPECT_FALSE(os::xml_append_element(nullptr, u"x"));
    XmlNode child = os::xml_append_element(root, u"Command");
    ASSERT_TRUE(child);
    // Counts both levels to show that the refused calls left no stray nodes.
    EXPECT_EQ(os::xml_child_count(document), 1);
    EXPECT_EQ(os::xml_child_count(root), 1);
    EXPECT_EQ(name_of(os::xml_child_at(root, 0)), u"Command");
}

TEST_F(XmlDocuments, PathMacrosAreExpandedForLoadAndSave) {
    XmlNode document = os::xml_load_string(u"<a/>");
    ASSERT_TRUE(os::xml_save_file(document, u"%my_documents%/a.xml"));
    // Other slashes and other case reach the same file, which also shows which folder the macro
    // stands for.
    EXPECT_TRUE(os::xml_load_file(u"\\My Documents\\A.XML"));
    EXPECT_TRUE(os::xml_load_file(u"%my_documents%/a.xml"));
}

} // namespace
