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

    //! "(x=%.7f,y=%.7f)".
    VQStd::string Vector2ToString(const Vector2& v);
    //! "(x=%.7f,y=%.7f,z=%.7f)".
    VQStd::string Vector3ToString(const Vector3& v);
    //! "(x=%.7f,y=%.7f,z=%.7f,w=%.7f)".
    VQStd::string Vector4ToString(const Vector4& v);
    //! "(x=%.7f,y=%.7f,z=%.7f,w=%.7f)".
    VQStd::string QuaternionToString(const Quaternion& q);
} // namespace VQ
