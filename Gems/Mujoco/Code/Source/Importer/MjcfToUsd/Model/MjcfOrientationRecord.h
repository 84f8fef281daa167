#pragma once
// The turn an element gives, as the model states it: every form of it the
// element carries, before any of them is made into a quaternion. Bodies,
// cameras, sites, geoms and flex components all read theirs into this one
// record (readOrientation), and one routine decides from it which form wins
// (resolveOrientation, MjcfOrientation.h).

#include <array>
#include <cstdint>
#include <limits>

namespace mujoco
{
    struct MJCFOrientation
    {
        //! The forms besides quat; also the bits of given.
        enum Type : std::int32_t
        {
            None = 0,
            AxisAngle = 1,
            XYAxes = 2,
            ZAxis = 3,
            Euler = 4,
        };
        //! The form other than quat that decides the turn: of those given, the
        //! last in the order euler, axisangle, xyaxes, zaxis; None when the
        //! element gives none of them.
        std::int32_t type = None;
        //! The bit 1 << form of every form other than quat that the element gives.
        std::uint32_t given = 0;
        //! The numbers of each form as written (read as the element readers read
        //! numbers: floats, a list that ends early leaving the rest 0).
        std::array<double, 4> axisangle{};
        std::array<double, 6> xyaxes{};
        std::array<double, 3> zaxis{};
        std::array<double, 3> euler{};
        //! quat as written, w x y z; a component the list does not reach is NaN
        //! (no number the readers accept is one) and keeps the component of
        //! the turn the forms before it gave.
        bool hasQuat = false;
        std::array<double, 4> quat{ std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };

        bool Gives(Type form) const { return (given & (1u << form)) != 0; }
        //! True when the element gives any form other than quat.
        bool HasAlternative() const { return given != 0; }
    };
} // namespace mujoco
