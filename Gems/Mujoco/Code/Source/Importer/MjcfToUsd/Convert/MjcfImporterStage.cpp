#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Common/MjcfFileCopy.h>
#include <Importer/MjcfToUsd/Convert/MjcfAssetCopies.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Usd/MjcfPrimNames.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdScene.h>
#include <Importer/MjcfToUsd/Common/MjcfUtf8.h>
#include <Importer/MjcfToUsd/Common/MjcfUtils.h>

#include <VqCore/Debug/Report.h>

#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdPhysics/articulationRootAPI.h>
#include <pxr/usd/usdPhysics/rigidBodyAPI.h>

#include <filesystem>
#include <system_error>

namespace mujoco
{
    bool MJCFImporter::ConvertToUsdStage(const std::string& rootPrimPath)
    {
        // The model object only observes the stage; the pipeline must keep it alive.
        const pxr::UsdStageRefPtr usdStage = m_stage.lock();
        if (!usdStage)
        {
            VQ_Error("Mujoco", false, "The stage to convert %s into no longer exists", m_config.mjcf_path.c_str());
            return false;
        }
        // A model read only in part would be written in part; a second run would
        // write the model again beside the prims of the first.
        if (!m_parsed)
        {
            VQ_Error("Mujoco", false, "The model %s was not read, so it is not converted", m_config.mjcf_path.c_str());
            return false;
        }
        if (m_conversionStarted)
        {
            VQ_Error("Mujoco", false, "The model %s was converted once already; it is not converted again", m_config.mjcf_path.c_str());
            return false;
        }
        m_conversionStarted = true;

        addPhysicsScene(usdStage, model().option, m_config);
        addKeyframes(usdStage, model().keyframes);
        addSensors(usdStage, model().sensors);

        const pxr::UsdGeomXform root = pxr::UsdGeomXform::Define(usdStage, pxr::SdfPath(rootPrimPath));
        if (m_config.root_as_default_prim)
        {
            usdStage->SetDefaultPrim(root.GetPrim());
        }
        const pxr::UsdGeomXform world = pxr::UsdGeomXform::Define(usdStage, pxr::SdfPath(rootPrimPath + "/worldBody"));

        // A stage held only in memory has no folder for the copies; its prims
        // still name the copies a saved stage would have.
        if (!usdStage->GetRootLayer()->IsAnonymous())
        {
            copyAssetFiles(usdStage->GetRootLayer()->GetIdentifier());
        }
        else
        {
            m_conversion.assetCopies = nameAssetCopies(model().assetFiles, "meshes");
        }

        if (!model().worldBody.flexcomps.empty())
        {
            addFlexComps(usdStage, world.GetPrim(), model().worldBody, m_config);
        }

        findWelds();
        for (std::size_t i = 0; i < model().bodies.size(); ++i)
        {
            // Each top-level body has an Xform of its own, whatever its name gives.
            std::string path = elementPrimPath(m_conversion.uniquePrimPaths, usdStage, rootPrimPath, model().bodies[i]->name).GetString();
            pxr::UsdGeomXform::Define(usdStage, pxr::SdfPath(path));
            addBody(usdStage, *model().bodies[i], path, true, rootPrimPath, m_config, static_cast<std::int32_t>(i));
        }

        for (const MJCFBody* body : m_conversion.bodiesWithCameras)
        {
            const auto found = m_conversion.bodyPrims.find(body->name);
            addBodyCameras(usdStage, *body, found == m_conversion.bodyPrims.end() ? pxr::UsdPrim() : found->second);
        }

        addWorldBody(usdStage, rootPrimPath, m_config);

        addWorldCameras(usdStage, rootPrimPath);
        // Actuators and equalities refer to tendons, and are written first.
        for (const auto& tendon : model().tendons)
        {
            const auto name = tendon->attributes.find("name");
            if (name != tendon->attributes.end() && !name->second.empty())
            {
                m_conversion.tendonNames.Claim(name->second);
            }
        }
        addActuators(usdStage);
        addCollisionFilters(usdStage);
        addTendons(usdStage);
        addEqualities(usdStage);
        addSphConnectors();
        return true;
    }

    void MJCFImporter::addWorldBody(const pxr::UsdStageRefPtr& usdStage, const std::string& rootPrimPath,
                                    const ImportConfig& importConfig)
    {
        const std::string worldPath = rootPrimPath + "/worldBody";
        const pxr::UsdGeomXform world = pxr::UsdGeomXform::Define(usdStage, pxr::SdfPath(worldPath));
        pxr::UsdPhysicsArticulationRootAPI::Apply(world.GetPrim());

        for (const auto& geom : model().worldBody.geoms)
        {
            const pxr::SdfPath geomPath = m_conversion.uniquePrimPaths.Make(usdStage, pxr::SdfPath(worldPath + "/" + makeValidUsdName(geom->name)));
            const pxr::UsdGeomXform geomXform = pxr::UsdGeomXform::Define(usdStage, geomPath);
            // World geoms do not move, but they collide as bodies of their own.
            pxr::UsdPhysicsRigidBodyAPI::Apply(geomXform.GetPrim()).CreateKinematicEnabledAttr().Set(true);
            if (addGeom(usdStage, *geom, geomPath.GetString(), importConfig, geomPath.GetName()).IsValid() && m_indexes.Collides(*geom))
            {
                m_conversion.worldCollisionPrims.emplace_back(geom.get(), geomPath.GetString());
            }
        }

        // World sites are written whatever write_sites says: the option is about the sites of bodies.
        addSites(usdStage, world.GetPrim(), model().worldBody, worldPath, importConfig);
    }

    void MJCFImporter::copyAssetFiles(const std::string& rootLayerIdentifier)
    {
        const std::size_t extension = rootLayerIdentifier.rfind('.');
        const std::filesystem::path target = withValidUtf8FileName(rootLayerIdentifier.substr(0, extension)) / "meshes";
        std::error_code error;
        std::filesystem::create_directories(target, error);

        m_conversion.assetCopies = nameAssetCopies(model().assetFiles, target);
        for (const auto& [name, copy] : m_conversion.assetCopies)
        {
            const std::filesystem::path copyPath(copy);
            const std::filesystem::path source(model().assetFiles.at(name));
            const std::filesystem::path stored = copyPath.parent_path() / storedCopyName(copyPath.filename().string());
            // A missing source leaves the stage as it is (MuJoCo refuses such a
            // model); a source named twice is copied once. A copy that fails
            // would leave the stage naming a file that is not there.
            std::string failure;
            if (std::filesystem::exists(source, error) && !std::filesystem::exists(stored, error) &&
                !copyFileWhole(source, stored, false, failure))
            {
                throw MJCFError(std::string(), 0, failure);
            }
        }
    }
} // namespace mujoco
