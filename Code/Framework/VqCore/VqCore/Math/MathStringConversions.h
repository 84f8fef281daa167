#pragma once
// Text forms of the vector and quaternion values, "%.7f" per component under
// the "C" locale: the same text whatever the process locale is.

#include <VqCore/std/string/string.h>

namespace VQ
{
    class Vector2;
    class Vector3;
    class Vector4;
    class Quaternion;
    class Obb;

    //! "(x=%.7f,y=%.7f)".
    VQStd::string Vector2ToString(const Vector2& v);
    //! "(x=%.7f,y=%.7f,z=%.7f)".
    VQStd::string Vector3ToString(const Vector3& v);
    //! "(x=%.7f,y=%.7f,z=%.7f,w=%.7f)".
    VQStd::string Vector4ToString(const Vector4& v);
    //! "(x=%.7f,y=%.7f,z=%.7f,w=%.7f)".
    VQStd::string QuaternionToString(const Quaternion& q);
    //! "Position %s AxisX %s AxisY %s AxisZ %s halfLengthX=%.7f halfLengthY=%.7f halfLengthZ=%.7f" with the vectors' text forms.
    VQStd::string ObbToString(const Obb& obb);
} // namespace VQ
