/*
 * Fills caller-supplied line structures that end in variable-length texts. A fill function checks
 * that the fixed part fits, clears it, sets the plain fields and then hands its texts to a
 * collector. The collector first adds up the room they need and then writes either all of them or
 * none, so a caller can read the needed size, enlarge the buffer and call again. Both structures
 * go through the same steps and differ in their fields and texts.
 */
#include "line_structures.h"

#include <cstring>
#include <vector>

namespace platform::tapi {
namespace {

constexpr char16_t kProviderInfo[] = u"Talkmesh device phone";
constexpr char16_t kLineName[] = u"Cellular Line";

// The texts of one structure, placed after its fixed part in the order they were added.
class Texts {
public:
    explicit Texts(DWORD fixed) : needed_(fixed) {}
    // A text with its terminating zero; an empty text takes no room.
    void add(const std::u16string& text, DWORD& size, DWORD& offset) {
        // The running total before this text is its offset from the start of the structure. The 21
        // characters of kProviderInfo take 44 bytes with their zero, so kLineName starts 44 bytes
        // after the fixed part. The pointers to the size and offset fields must stay valid until
        // write.
        Entry e{&size, &offset, text.empty() ? 0 : DWORD((text.size() + 1) * 2), needed_, text};
        needed_ += e.bytes;
        entries_.push_back(std::move(e));
    }
    // Writes the sizes and, when everything fits in `total`, the texts.
    void write(BYTE* base, DWORD total, DWORD& needed, DWORD& used, DWORD fixed) {
        needed = needed_;
        const bool fits = total >= needed_;
        // A short buffer is still a success for the caller: used covers the fixed part alone,
        // needed tells the full size, and the text sizes and offsets become zero.
        used = fits ? needed_ : fixed;
        for (Entry& e : entries_) {
            *e.size = fits ? e.bytes : 0;
            *e.offset = fits && e.bytes ? e.offset_value : 0;
            if (fits && e.bytes) {
                std::memcpy(base + e.offset_value, e.text.data(), e.text.size() * 2);
                std::memset(base + e.offset_value + e.text.size() * 2, 0, 2);
            }
        }
    }

private:
    struct Entry {
        DWORD* size;
        DWORD* offset;
        DWORD bytes;
        DWORD offset_value;
        std::u16string text;
    };
    DWORD needed_;
    std::vector<Entry> entries_;
};

// Clears the fixed part after the three sizes.
template <class T>
void clear_fixed(T& s) {
    // The total size is the caller's input and is read again by write, so the clearing must start
    // after it.
    const std::size_t sizes = 3 * sizeof(DWORD);
    std::memset(reinterpret_cast<BYTE*>(&s) + sizes, 0, sizeof(T) - sizes);
}

} // namespace

LONG fill_dev_caps(LINEDEVCAPS& caps, DWORD device_id) {
    if (caps.dwTotalSize < sizeof(LINEDEVCAPS))
        return LINEERR_STRUCTURETOOSMALL;
    clear_fixed(caps);
    caps.dwPermanentLineID = device_id + 1;
    caps.dwStringFormat = STRINGFORMAT_UNICODE;
    caps.dwNumAddresses = 1;
    caps.dwMaxNumActiveCalls = 1;
    caps.dwBearerModes = LINEBEARERMODE_VOICE;
    caps.dwMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
    caps.dwLineStates = LINEDEVSTATE_RINGING;
    Texts texts(sizeof(LINEDEVCAPS));
    texts.add(kProviderInfo, caps.dwProviderInfoSize, caps.dwProviderInfoOffset);
    texts.add(kLineName, caps.dwLineNameSize, caps.dwLineNameOffset);
    texts.write(reinterpret_cast<BYTE*>(&caps), caps.dwTotalSize, caps.dwNeededSize,
                caps.dwUsedSize, sizeof(LINEDEVCAPS));
    return 0;
}

LONG fill_call_info(LINECALLINFO& info, const CallRecord& call) {
    if (info.dwTotalSize < sizeof(LINECALLINFO))
        return LINEERR_STRUCTURETOOSMALL;
    clear_fixed(info);
    info.hLine = call.line;
    info.dwBearerMode = LINEBEARERMODE_VOICE;
    info.dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    info.dwCallID = call.call_id;
    info.dwCallStates = call.states;
    info.dwOrigin = call.origin;
    info.dwCallerIDFlags = call.caller_flags;
    Texts texts(sizeof(LINECALLINFO));
    // Without the address flag no text is added, so the caller's size and offset stay at the zero
    // that clear_fixed gave them.
    if (call.caller_flags & LINECALLPARTYID_ADDRESS)
        texts.add(call.number, info.dwCallerIDSize, info.dwCallerIDOffset);
    texts.write(reinterpret_cast<BYTE*>(&info), info.dwTotalSize, info.dwNeededSize,
                info.dwUsedSize, sizeof(LINECALLINFO));
    return 0;
}

} // namespace platform::tapi
