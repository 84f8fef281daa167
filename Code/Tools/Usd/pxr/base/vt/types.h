#pragma once
// The array types of the scene-description value types.

#include <pxr/base/gf/matrix.h>
#include <pxr/base/gf/quat.h>
#include <pxr/base/gf/vec.h>
#include <pxr/base/tf/token.h>
#include <pxr/base/vt/array.h>

#include <cstdint>
#include <string>

namespace pxr
{
    using VtBoolArray = VtArray<bool>;
    using VtUCharArray = VtArray<unsigned char>;
    using VtIntArray = VtArray<int>;
    using VtUIntArray = VtArray<unsigned int>;
    using VtInt64Array = VtArray<int64_t>;
    using VtUInt64Array = VtArray<uint64_t>;
    using VtFloatArray = VtArray<float>;
    using VtDoubleArray = VtArray<double>;
    using VtStringArray = VtArray<std::string>;
    using VtTokenArray = VtArray<TfToken>;
    using VtVec2fArray = VtArray<GfVec2f>;
    using VtVec3fArray = VtArray<GfVec3f>;
    using VtVec4fArray = VtArray<GfVec4f>;
    using VtVec2dArray = VtArray<GfVec2d>;
    using VtVec3dArray = VtArray<GfVec3d>;
    using VtVec4dArray = VtArray<GfVec4d>;
    using VtVec2iArray = VtArray<GfVec2i>;
    using VtVec3iArray = VtArray<GfVec3i>;
    using VtVec4iArray = VtArray<GfVec4i>;
    using VtQuatfArray = VtArray<GfQuatf>;
    using VtQuatdArray = VtArray<GfQuatd>;
    using VtMatrix2dArray = VtArray<GfMatrix2d>;
    using VtMatrix3dArray = VtArray<GfMatrix3d>;
    using VtMatrix4dArray = VtArray<GfMatrix4d>;
} // namespace pxr
