#pragma once
// UTF-16 text output streams and the insertion operators that build log lines and messages.
#include <string>

namespace liba {

class TextOStream {
public:
    virtual ~TextOStream() = default;
    virtual void write(const char16_t* begin, const char16_t* end) = 0;
    virtual void flush() = 0;
    // A stream that keeps nothing: the operators below skip formatting for it, so a log that is
    // switched off costs its callers almost nothing.
    bool discards() const { return discards_; }

protected:
    TextOStream() = default;
    explicit TextOStream(bool discards) : discards_(discards) {}

private:
    bool discards_ = false;
};

// Discards everything written to it.
class TextOStreamEmpty : public TextOStream {
public:
    TextOStreamEmpty() : TextOStream(true) {}
    void write(const char16_t*, const char16_t*) override {}
    void flush() override {}
};

TextOStream& operator<<(TextOStream& out, const char16_t* text);
TextOStream& operator<<(TextOStream& out, const std::u16string& text);
TextOStream& operator<<(TextOStream& out, const char* text); // bytes widened one to one
TextOStream& operator<<(TextOStream& out, int value);        // "%d"
TextOStream& operator<<(TextOStream& out, long value);       // "%ld"
TextOStream& operator<<(TextOStream& out, unsigned value);   // decimal
TextOStream& operator<<(TextOStream& out, double value);     // "%f"
TextOStream& operator<<(TextOStream& out, bool value);       // "true" / "false"

} // namespace liba
