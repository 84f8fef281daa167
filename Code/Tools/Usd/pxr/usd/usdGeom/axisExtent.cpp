/*
 * Builds the corners of an origin-centred box by setting all three components to the radius, then
 * replacing the one along the axis with the half length.
 */
#include <pxr/usd/usdGeom/axisExtent.h>

namespace pxr
{
    bool UsdGeom_ComputeAxisExtent(double halfLength, double radius, const TfToken& axis, VtVec3fArray* extent)
    {
        const float r = static_cast<float>(radius);
        const float h = static_cast<float>(halfLength);
        GfVec3f max(r, r, r);
        if (axis == "X")
        {
            max[0] = h;
        }
        else if (axis == "Y")
        {
            max[1] = h;
        }
        else if (axis == "Z")
        {
            max[2] = h;
        }
        else
        {
            // Leaves before the write, so extent keeps its previous contents.
            return false;
        }
        *extent = VtVec3fArray{ -max, max };
        return true;
    }
} // namespace pxr
