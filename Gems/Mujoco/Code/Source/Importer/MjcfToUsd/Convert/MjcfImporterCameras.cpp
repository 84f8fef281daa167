#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Usd/MjcfPrimNames.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdCamera.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdTransform.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/valueTypeNames.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xform.h>

namespace mujoco
{
    void addCameraImageAttributes(const pxr::UsdPrim& prim, const MJCFCamera& camera)
    {
        const std::pair<const char*, const std::optional<std::int32_t>&> values[] = {
            { "width", camera.width },
            { "height", camera.height },
            { "output", camera.output },
        };
        for (const auto& [name, value] : values)
        {
            if (value.has_value())
            {
                setCustomAttribute(prim, name, pxr::SdfValueTypeNames->Int, pxr::VtValue(static_cast<int>(*value)));
            }
        }
    }

    void MJCFImporter::addBodyCameras(const pxr::UsdStageRefPtr& usdStage, const MJCFBody& body, const pxr::UsdPrim& bodyPrim)
    {
        // Without its body's prim a camera has no place in the stage.
        if (!bodyPrim.IsValid())
        {
            return;
        }
        addCameras(usdStage, body, bodyPrim.GetPath().GetString());
    }

    void MJCFImporter::addWorldCameras(const pxr::UsdStageRefPtr& usdStage, const std::string& rootPath)
    {
        addCameras(usdStage, model().worldBody, rootPath + "/worldBody");
    }

    void MJCFImporter::addCameras(const pxr::UsdStageRefPtr& usdStage, const MJCFBody& body, const std::string& ownerPath)
    {
        if (body.cameras.empty())
        {
            return;
        }
        // The cameras come after the owner's child bodies and geoms, one of which
        // may be named "cameras": inside its Xform they would move with it.
        const std::string scopePath = m_conversion.uniquePrimPaths.Make(usdStage, pxr::SdfPath(ownerPath + "/cameras")).GetString();
        for (const auto& camera : body.cameras)
        {
            // Names that normalise alike still give a prim each.
            const pxr::SdfPath path = elementPrimPath(m_conversion.uniquePrimPaths, usdStage, scopePath, camera->name);
            const pxr::UsdGeomXform xform = pxr::UsdGeomXform::Define(usdStage, path);
            const pxr::UsdPrim prim = xform.GetPrim();
            keepMjcfName(prim, camera->name);

            // A camera that tracks its own body names no target, and still has its pose.
            if (camera->mode != CameraFixed && !camera->target.empty())
            {
                // A body that was not written is recorded with no prim, whose path text is empty.
                const pxr::UsdPrim& target = m_conversion.bodyPrims[camera->target];
                const std::string targetPath = target.IsValid() ? target.GetPath().GetString() : std::string();
                setCustomAttribute(prim, "target", pxr::SdfValueTypeNames->String, pxr::VtValue(targetPath));
            }
            setCustomAttribute(prim, "mjCamera", pxr::SdfValueTypeNames->Bool, pxr::VtValue(true));
            if (!camera->user.empty())
            {
                pxr::VtIntArray user;
                for (const std::int32_t value : camera->user)
                {
                    user.push_back(value);
                }
                setCustomAttribute(prim, "user", pxr::SdfValueTypeNames->IntArray, pxr::VtValue(user));
            }
            setCustomAttribute(prim, "fovy", pxr::SdfValueTypeNames->Float, pxr::VtValue(camera->fovy));
            addCameraImageAttributes(prim, *camera);

            setTransformOp(xform, poseMatrix(camera->pos, toUsdQuat<pxr::GfQuatd>(camera->quat)), true);
        }
    }
} // namespace mujoco
