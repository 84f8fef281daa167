#pragma once
// The tag that asks an expected-like holder to construct its error in place.
// The standard library of this toolchain predates std::unexpect_t, so the
// container layer carries its own; stored objects may name it, so it is
// reflected like the other empty tags.

namespace VQStd
{
    struct unexpect_t
    {
        explicit unexpect_t() = default;
    };
    inline constexpr unexpect_t unexpect{};
} // namespace VQStd
