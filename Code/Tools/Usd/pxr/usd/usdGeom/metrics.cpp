/*
 * Reads and writes the up axis and unit length as metadata of the stage. The getters fall back to
 * a default when the stage is null or the metadata is absent or of another type. The setters check
 * the value first, and a refused value posts an error and leaves the stage as it was.
 */
#include <pxr/usd/usdGeom/metrics.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <charconv>
#include <limits>
#include <string>

namespace pxr
{
    TfToken UsdGeomGetStageUpAxis(const UsdStageRefPtr& stage)
    {
        VtValue v;
        if (stage && stage->GetMetadata(UsdGeomTokens->upAxis, &v) && v.IsHolding<TfToken>())
        {
            return v.Get<TfToken>();
        }
        return UsdGeomTokens->y;
    }

    bool UsdGeomSetStageUpAxis(const UsdStageRefPtr& stage, const TfToken& axis)
    {
        if (!stage || (axis != UsdGeomTokens->y && axis != UsdGeomTokens->z))
        {
            TfPostError("Cannot set the stage up axis to '" + axis.GetString() + "': it must be Y or Z");
            return false;
        }
        return stage->SetMetadata(UsdGeomTokens->upAxis, VtValue(axis));
    }

    double UsdGeomGetStageMetersPerUnit(const UsdStageRefPtr& stage)
    {
        VtValue v;
        if (stage && stage->GetMetadata(UsdGeomTokens->metersPerUnit, &v) && v.IsHolding<double>())
        {
            return v.Get<double>();
        }
        return 0.01;
    }

    bool UsdGeomSetStageMetersPerUnit(const UsdStageRefPtr& stage, double metersPerUnit)
    {
        // Written as a negated comparison so that NaN is refused too: NaN > 0.0 is false, whereas
        // a test for metersPerUnit <= 0.0 would let it through.
        if (!stage || !(metersPerUnit > 0.0))
        {
            // As "%f" writes it in the "C" locale, whatever locale the process runs under.
            char text[std::numeric_limits<double>::max_exponent10 + 10];
            // The longest text is a sign, 309 integer digits, a point and 6 decimals, 317
            // characters in a buffer of 318. to_chars writes no terminating null, so written.ptr
            // marks the end.
            const std::to_chars_result written = std::to_chars(text, text + sizeof text, metersPerUnit, std::chars_format::fixed, 6);
            TfPostError("Cannot set metersPerUnit to " + std::string(text, written.ptr));
            return false;
        }
        return stage->SetMetadata(UsdGeomTokens->metersPerUnit, VtValue(metersPerUnit));
    }
} // namespace pxr
