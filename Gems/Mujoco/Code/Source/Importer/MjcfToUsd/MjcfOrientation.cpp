/*
 * Turns the ways MJCF can state an orientation (axis and angle, two axes, a Z direction, Euler
 * angles) into one quaternion. There are two paths: resolveOrientation works in double precision
 * on an orientation already parsed into a record, while readFrameOrientation reads the attributes
 * of an element straight into a float Quat. Both depend on the compiler settings for the angle
 * unit and the Euler sequence. In the helpers used by resolveOrientation, degenerate axes give the
 * identity rather than an error.
 */
#include <Importer/MjcfToUsd/MjcfOrientation.h>

#include <Importer/MjcfToUsd/MjcfUtils.h>

#include <tinyxml2.h>

#include <cmath>

namespace mujoco
{
    namespace
    {
        constexpr QuatD Identity{};
        constexpr double Pi = 3.14159265358979323846;

        //! The turn by angle (radians) about the axis; a zero axis gives the identity.
        QuatD AxisAngle(const Vec3d& axis, double angle)
        {
            const double length = Length(axis);
            // Written as a negated comparison so that a NaN length is caught as well as zero.
            if (!(length > 0.0))
            {
                return Identity;
            }
            // Dividing by the length here means the axis need not be a unit vector.
            const double s = std::sin(angle / 2.0) / length;
            return QuatD{ axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2.0) };
        }

        //! The shortest turn from +Z onto the direction.
        QuatD ZAxis(const Vec3d& z)
        {
            const double length = Length(z);
            if (!(length > 0.0))
            {
                return Identity;
            }
            const Vec3d n{ z[0] / length, z[1] / length, z[2] / length };
            const Vec3d axis = Cross(Vec3d{ 0.0, 0.0, 1.0 }, n);
            if (Length(axis) < 1e-12)
            {
                // Parallel to Z: nothing, or half a turn about X.
                return n[2] > 0.0 ? Identity : QuatD{ 1.0, 0.0, 0.0, 0.0 };
            }
            // The clamp keeps rounding from pushing n[2] past 1 or -1, where acos gives NaN. For a
            // direction of (1, 0, 0) the axis is (0, 1, 0) and the angle acos(0), a quarter turn
            // about Y.
            return AxisAngle(axis, std::acos(n[2] > 1.0 ? 1.0 : (n[2] < -1.0 ? -1.0 : n[2])));
        }

        // Only the direction of x is kept exactly; y just fixes the plane. Axes (2, 0, 0) and (1,
        // 1, 0) become (1, 0, 0) and (0, 1, 0), the identity. A zero x, or a y parallel to x,
        // spans no frame and gives the identity too.
        QuatD XYAxes(const std::array<double, 6>& axes)
        {
            Vec3d x{ axes[0], axes[1], axes[2] };
            Vec3d y{ axes[3], axes[4], axes[5] };
            const double xLength = Length(x);
            if (!(xLength > 0.0))
            {
                return Identity;
            }
            x = Vec3d{ x[0] / xLength, x[1] / xLength, x[2] / xLength };
            // y loses its part along x, so the frame is orthonormal.
            const double along = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
            y = Vec3d{ y[0] - along * x[0], y[1] - along * x[1], y[2] - along * x[2] };
            const double yLength = Length(y);
            if (!(yLength > 0.0))
            {
                return Identity;
            }
            y = Vec3d{ y[0] / yLength, y[1] / yLength, y[2] / yLength };
            return quatFromFrame(x, y, Cross(x, y));
        }

        // Combines one turn per letter of eulerseq, where the case of the letter picks the frame.
        // Lower case turns about the axes already turned, upper case about the fixed ones: "xyz"
        // gives qx * qy * qz, "XYZ" gives qz * qy * qx. Letters and angles pair by index, and
        // whichever list is longer has its rest ignored.
        QuatD Euler(const std::array<double, 3>& angles, double toRadians, const std::string& eulerseq)
        {
            QuatD q = Identity;
            for (std::size_t i = 0; i < angles.size() && i < eulerseq.size(); ++i)
            {
                Vec3d axis{};
                switch (eulerseq[i])
                {
                case 'x': case 'X': axis[0] = 1.0; break;
                case 'y': case 'Y': axis[1] = 1.0; break;
                case 'z': case 'Z': axis[2] = 1.0; break;
                // This continues the for loop, so an unknown letter also uses up its angle.
                default: continue;
                }
                const QuatD turn = AxisAngle(axis, angles[i] * toRadians);
                // In ASCII the lower case letters come after the upper case ones, and only x, y
                // and z in either case get this far.
                const bool moving = eulerseq[i] >= 'a';
                q = moving ? QuatMultiply(q, turn) : QuatMultiply(turn, q);
            }
            return q;
        }
    } // namespace

    // Expects x, y and z to be the orthonormal, right-handed columns of a rotation matrix. The
    // branches choose a component that is large enough to divide by, as a small one would magnify
    // rounding errors.
    QuatD quatFromFrame(const Vec3d& x, const Vec3d& y, const Vec3d& z)
    {
        const double trace = x[0] + y[1] + z[2];
        QuatD q;
        // The trace equals 4w² - 1, so a positive one means w is above 0.5 and s, which is 4w, is
        // above 2. A half turn about Z has trace -1 and ends in the last branch with s = 4, giving
        // (0, 0, 1, 0).
        if (trace > 0.0)
        {
            const double s = std::sqrt(trace + 1.0) * 2.0;
            q = QuatD{ (y[2] - z[1]) / s, (z[0] - x[2]) / s, (x[1] - y[0]) / s, 0.25 * s };
        }
        else if (x[0] > y[1] && x[0] > z[2])
        {
            const double s = std::sqrt(1.0 + x[0] - y[1] - z[2]) * 2.0;
            q = QuatD{ 0.25 * s, (y[0] + x[1]) / s, (z[0] + x[2]) / s, (y[2] - z[1]) / s };
        }
        else if (y[1] > z[2])
        {
            const double s = std::sqrt(1.0 + y[1] - x[0] - z[2]) * 2.0;
            q = QuatD{ (y[0] + x[1]) / s, 0.25 * s, (z[1] + y[2]) / s, (z[0] - x[2]) / s };
        }
        else
        {
            const double s = std::sqrt(1.0 + z[2] - x[0] - y[1]) * 2.0;
            q = QuatD{ (z[0] + x[2]) / s, (z[1] + y[2]) / s, 0.25 * s, (x[1] - y[0]) / s };
        }
        return q;
    }

    QuatD resolveOrientation(const MJCFOrientation& orientation, bool radians, const std::string& eulerseq)
    {
        // Only the axis-angle and Euler forms carry angles, so the unit does not affect the other
        // two. With radians false, 90 becomes 1.5708.
        const double toRadians = radians ? 1.0 : Pi / 180.0;
        switch (orientation.type)
        {
        case MJCFOrientation::AxisAngle:
        {
            const auto& a = orientation.axisangle;
            return AxisAngle(Vec3d{ a[0], a[1], a[2] }, a[3] * toRadians);
        }
        case MJCFOrientation::XYAxes:
            return XYAxes(orientation.xyaxes);
        case MJCFOrientation::ZAxis:
            return ZAxis(orientation.zaxis);
        case MJCFOrientation::Euler:
            return Euler(orientation.euler, toRadians, eulerseq);
        default:
            return Identity;
        }
    }

    // An alternative orientation wins over quat, which counts only when the type is None.
    QuatD flexRotation(const MJCFFlexComp& flex, const MJCFCompiler& compiler)
    {
        return flex.orientation.type != MJCFOrientation::None ? resolveOrientation(flex.orientation, compiler.angle, compiler.eulerseq) : flex.quat;
    }

    // Returns false and leaves quat as it was when the attribute cannot be read or its axes span
    // no frame.
    bool readXYAxesAttribute(const tinyxml2::XMLElement* element, const char* name, Quat& quat)
    {
        std::array<float, 6> numbers{};
        if (!readFloatsAttribute(element, name, numbers))
        {
            return false;
        }
        std::array<double, 6> axes{};
        for (std::size_t i = 0; i < axes.size(); ++i)
        {
            axes[i] = numbers[i];
        }
        const Vec3d x{ axes[0], axes[1], axes[2] };
        const Vec3d y{ axes[3], axes[4], axes[5] };
        // A zero x makes this 0/0, a NaN that the negated comparisons below reject.
        const double along = Dot(x, y) / Dot(x, x);
        const Vec3d square{ y[0] - along * x[0], y[1] - along * x[1], y[2] - along * x[2] };
        // Checked here because XYAxes would answer with the identity, which would then overwrite
        // the caller's quat.
        if (!(Length(x) > 0.0) || !(Length(square) > 0.0))
        {
            return false;
        }
        const QuatD q = XYAxes(axes);
        quat = Quat{ static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w) };
        return true;
    }

    bool hasAlternativeOrientation(const tinyxml2::XMLElement* element)
    {
        return element->Attribute("euler") != nullptr || element->Attribute("axisangle") != nullptr ||
               element->Attribute("xyaxes") != nullptr || element->Attribute("zaxis") != nullptr;
    }

    // Lets several elements feed one orientation in turn, with alternative carrying the state
    // between calls. Once one of them has given an alternative form, a later element with only a
    // quat is ignored, while a later one with its own alternative form is still read.
    void readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat, bool& alternative)
    {
        const bool own = hasAlternativeOrientation(element);
        if (own || !alternative)
        {
            readFrameOrientation(element, compiler, quat);
        }
        alternative = alternative || own;
    }

    // The readers share one quat, so their order sets the priority: an element with both xyaxes
    // and quat ends up with quat. This relies on a reader leaving quat alone when its attribute is
    // missing, as readXYAxesAttribute does.
    void readFrameOrientation(const tinyxml2::XMLElement* element, const MJCFCompiler& compiler, Quat& quat)
    {
        readEulerAttribute(element, "euler", quat, compiler.eulerseq, compiler.angle);
        readAxisAngleAttribute(element, "axisangle", quat, compiler.angle);
        readXYAxesAttribute(element, "xyaxes", quat);
        readZAxisAttribute(element, "zaxis", quat);
        readQuatAttribute(element, "quat", quat);
    }
} // namespace mujoco
