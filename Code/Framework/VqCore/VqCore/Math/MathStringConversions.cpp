/*
 * Turns vector, Quaternion and Obb values into text through one shared formatter that works on a
 * stack buffer. The Obb text is joined from vector texts and one more formatted piece.
 */
#include <VqCore/Math/MathStringConversions.h>

#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/Serialization/Locale.h>

#include <cstdio>

namespace VQ
{
    namespace
    {
        template<class... Values>
        VQStd::string Format(const char* format, Values... values)
        {
            // The widest pattern used here fits: four components of -FLT_MAX take 48 characters
            // each, and the 13 of the pattern itself make it 205.
            char buffer[256];
            const int length = Locale::Format(buffer, sizeof(buffer), format, static_cast<double>(values)...);
            if (length < 0)
            {
                return {};
            }
            // A length of 256 or more means the text was cut, so only the 255 characters before
            // the terminator are taken.
            return VQStd::string(buffer, static_cast<std::size_t>(length) < sizeof(buffer) ? length : sizeof(buffer) - 1);
        }
    } // namespace

    VQStd::string Vector2ToString(const Vector2& v)
    {
        return Format("(x=%.7f,y=%.7f)", v.GetX(), v.GetY());
    }

    VQStd::string Vector3ToString(const Vector3& v)
    {
        return Format("(x=%.7f,y=%.7f,z=%.7f)", v.GetX(), v.GetY(), v.GetZ());
    }

    VQStd::string Vector4ToString(const Vector4& v)
    {
        return Format("(x=%.7f,y=%.7f,z=%.7f,w=%.7f)", v.GetX(), v.GetY(), v.GetZ(), v.GetW());
    }

    VQStd::string QuaternionToString(const Quaternion& q)
    {
        return Format("(x=%.7f,y=%.7f,z=%.7f,w=%.7f)", q.GetX(), q.GetY(), q.GetZ(), q.GetW());
    }

    VQStd::string ObbToString(const Obb& obb)
    {
        return "Position " + Vector3ToString(obb.GetPosition()) + " AxisX " + Vector3ToString(obb.GetAxisX()) + " AxisY "
            + Vector3ToString(obb.GetAxisY()) + " AxisZ " + Vector3ToString(obb.GetAxisZ())
            + Format(" halfLengthX=%.7f halfLengthY=%.7f halfLengthZ=%.7f", obb.GetHalfLengthX(), obb.GetHalfLengthY(), obb.GetHalfLengthZ());
    }
} // namespace VQ
