#pragma once
// Span operators: combine a run of source pixels into a run of destination pixels with one pixel
// rule, d := rule(d, s). The four span operations differ only in which source pixel each
// destination pixel takes.
#include "ui/draw/pixel16.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>

namespace ui {

// Per-channel factors in 256ths: 256 keeps a channel, 0 clears it.
struct ColourModulation {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;

    // Factors outside 0...256 would carry into the next channel; they are held to that range.
    ColourModulation clamped() const;
    // The source pixel with each channel scaled by its factor.
    Pixel16 apply(Pixel16 s) const {
        std::uint32_t r = ((std::uint32_t(s) >> 11) * std::uint32_t(red)) >> 8;
        std::uint32_t g = ((((std::uint32_t(s) >> 5) & 63) * std::uint32_t(green)) >> 8) & 63;
        std::uint32_t b = ((std::uint32_t(s) & 31) * std::uint32_t(blue)) >> 8;
        return Pixel16((r << 11) | (g << 5) | b);
    }
};

class SpanOp {
public:
    virtual ~SpanOp() = default;
    // Destination pixels first...last (exclusive) take source pixel i for pixel i.
    virtual void copy(Pixel16* first, Pixel16* last, const Pixel16* source) const = 0;
    // Destination pixels first...last take source_row[x >> 10], x advancing by step per pixel
    // (x and step carry 10 fraction bits).
    virtual void scaled(Pixel16* first, Pixel16* last, const Pixel16* source_row, std::int32_t x,
                        std::int32_t step) const = 0;
    // Destination pixel i of count takes source_row[(x + i) >> shift].
    virtual void expanded(Pixel16* destination, const Pixel16* source_row, std::int32_t x,
                          std::uint32_t count, int shift) const = 0;
    // Destination pixel i of count takes source_row[x >> shift], x advancing by one and going
    // back to wrap_start when it reaches wrap_end.
    virtual void wrapped(Pixel16* destination, const Pixel16* source_row, std::int32_t x,
                         std::uint32_t count, int shift, std::int32_t wrap_start,
                         std::int32_t wrap_end) const = 0;
    // A new operator of the same kind and state; none when memory is exhausted.
    virtual std::unique_ptr<SpanOp> clone() const = 0;
};

// The span operations of one pixel rule: Derived::apply(d, s). Each loop works on a local copy of
// the rule, so its state stays in registers while destination pixels are written.
template <class Derived>
class SpanOpWithRule : public SpanOp {
public:
    void copy(Pixel16* first, Pixel16* last, const Pixel16* source) const final {
        const Derived rule = self();
        const std::ptrdiff_t count = last - first;
        for (std::ptrdiff_t i = 0; i < count; ++i)
            first[i] = rule.apply(first[i], source[i]);
    }
    void scaled(Pixel16* first, Pixel16* last, const Pixel16* source_row, std::int32_t x,
                std::int32_t step) const final {
        const Derived rule = self();
        for (; first < last; ++first, x += step)
            *first = rule.apply(*first, source_row[x >> 10]);
    }
    void expanded(Pixel16* destination, const Pixel16* source_row, std::int32_t x,
                  std::uint32_t count, int shift) const final {
        const Derived rule = self();
        for (std::uint32_t i = 0; i < count; ++i)
            destination[i] = rule.apply(destination[i], source_row[(x + std::int32_t(i)) >> shift]);
    }
    void wrapped(Pixel16* destination, const Pixel16* source_row, std::int32_t x,
                 std::uint32_t count, int shift, std::int32_t wrap_start,
                 std::int32_t wrap_end) const final {
        const Derived rule = self();
        for (std::uint32_t i = 0; i < count; ++i) {
            destination[i] = rule.apply(destination[i], source_row[x >> shift]);
            if (++x == wrap_end)
                x = wrap_start;
        }
    }
    std::unique_ptr<SpanOp> clone() const final {
        return std::unique_ptr<SpanOp>(new (std::nothrow) Derived(self()));
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// s, but d stays where s is the key colour.
class SpanOpKeyed final : public SpanOpWithRule<SpanOpKeyed> {
public:
    static Pixel16 apply(Pixel16 d, Pixel16 s) { return s == kKeyColour ? d : s; }
};

// The additive blends: key colour leaves d, a marked source is copied, any other source is added
// to a fraction of d (a plain 16-bit sum; the art is made for it).
class SpanOpAddQuarter final : public SpanOpWithRule<SpanOpAddQuarter> {
public:
    static Pixel16 apply(Pixel16 d, Pixel16 s) {
        if (s == kKeyColour)
            return d;
        return (s & kOpaqueMarker) ? s : Pixel16(s + quarter(d));
    }
};

class SpanOpAddHalf final : public SpanOpWithRule<SpanOpAddHalf> {
public:
    static Pixel16 apply(Pixel16 d, Pixel16 s) {
        if (s == kKeyColour)
            return d;
        return (s & kOpaqueMarker) ? s : Pixel16(s + half(d));
    }
};

class SpanOpAddThreeQuarters final : public SpanOpWithRule<SpanOpAddThreeQuarters> {
public:
    static Pixel16 apply(Pixel16 d, Pixel16 s) {
        if (s == kKeyColour)
            return d;
        return (s & kOpaqueMarker) ? s : Pixel16(s + half(d) + quarter(d));
    }
};

// Only marked source pixels are copied (the key colour carries no marker).
class SpanOpOpaqueOnly final : public SpanOpWithRule<SpanOpOpaqueOnly> {
public:
    static Pixel16 apply(Pixel16 d, Pixel16 s) { return (s & kOpaqueMarker) ? s : d; }
};

// d := modulated s.
class SpanOpModulate final : public SpanOpWithRule<SpanOpModulate> {
public:
    explicit SpanOpModulate(ColourModulation modulation = {}) : modulation_(modulation.clamped()) {}
    Pixel16 apply(Pixel16, Pixel16 s) const { return modulation_.apply(s); }
    const ColourModulation& modulation() const { return modulation_; }
    void set_modulation(ColourModulation modulation) { modulation_ = modulation.clamped(); }

private:
    ColourModulation modulation_;
};

// d := d OR modulated s.
class SpanOpModulateOr final : public SpanOpWithRule<SpanOpModulateOr> {
public:
    explicit SpanOpModulateOr(ColourModulation modulation = {})
        : modulation_(modulation.clamped()) {}
    Pixel16 apply(Pixel16 d, Pixel16 s) const { return Pixel16(d | modulation_.apply(s)); }
    const ColourModulation& modulation() const { return modulation_; }
    void set_modulation(ColourModulation modulation) { modulation_ = modulation.clamped(); }

private:
    ColourModulation modulation_;
};

// The process-wide operators. The stateless five, in table order: keyed, add a quarter, add a
// half, add three quarters, opaque only.
const std::array<const SpanOp*, 5>& span_op_table();
SpanOpKeyed& span_op_keyed();
SpanOpAddQuarter& span_op_add_quarter();
SpanOpAddHalf& span_op_add_half();
SpanOpAddThreeQuarters& span_op_add_three_quarters();
SpanOpOpaqueOnly& span_op_opaque_only();
// These two start with every factor 0.
SpanOpModulate& span_op_modulate();
SpanOpModulateOr& span_op_modulate_or();

} // namespace ui
