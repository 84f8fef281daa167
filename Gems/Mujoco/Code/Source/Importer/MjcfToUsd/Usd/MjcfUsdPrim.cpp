/*
 * Supplies the path, transform and attribute steps that the stage's writers build on. A body's
 * pose is scaled and packed into one matrix, which setTransformOp then writes as the prim's sole
 * transform operation. Nothing is kept between calls: the stage itself is the only record of which
 * paths are taken.
 */
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>

#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>

#include <pxr/base/gf/matrix.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xform.h>

namespace mujoco
{
    pxr::SdfPath getUniquePrimPath(const pxr::UsdStageRefPtr& stage, const pxr::SdfPath& path)
    {
        // Each candidate extends the name handed in, so box gives box_1, box_2, never box_1_1.
        const std::string name = path.GetName();
        pxr::SdfPath candidate = path;
        // The path is looked up, not reserved, so a caller has to define its prim before asking
        // again or it gets the same answer twice. With /a/box and /a/box_1 present the result is
        // /a/box_2.
        for (int n = 1; stage->GetPrimAtPath(candidate).IsValid(); ++n)
        {
            candidate = path.ReplaceName(pxr::TfToken(name + "_" + std::to_string(n)));
        }
        return candidate;
    }

    pxr::UsdGeomXformable createBodyXform(const pxr::UsdStageRefPtr& stage, const std::string& path, const Pose& pose,
                                          const ImportConfig& config)
    {
        const pxr::UsdGeomXform xform = pxr::UsdGeomXform::Define(stage, pxr::SdfPath(path));

        const double scale = config.units_per_meter;
        // Widened before scaling, so the translation keeps the model's digits.
        pxr::GfMatrix4d matrix;
        // A default-constructed GfMatrix4d is uninitialised, and the two setters below write just
        // the translation row and the 3x3 rotation part; the last column comes from here.
        matrix.SetIdentity();
        matrix.SetTranslateOnly(pxr::GfVec3d(static_cast<double>(pose.pos[0]) * scale, static_cast<double>(pose.pos[1]) * scale,
                                             static_cast<double>(pose.pos[2]) * scale));
        matrix.SetRotateOnly(toUsdQuat<pxr::GfQuatd>(pose.quat));

        setTransformOp(xform, matrix, true);
        return xform;
    }

    pxr::UsdAttribute setCustomAttribute(const pxr::UsdPrim& prim, const std::string& name, const pxr::SdfValueTypeName& type,
                                         const pxr::VtValue& value)
    {
        // The value must hold the C++ type behind the attribute's type, such as GfVec3f for
        // Float3.
        pxr::UsdAttribute attribute = prim.CreateAttribute(pxr::TfToken(name), type, true, pxr::SdfVariabilityVarying);
        attribute.Set(value);
        return attribute;
    }
} // namespace mujoco
