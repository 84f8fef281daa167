/*
 * Writes the sites of one body, or of the world, as shape prims below the given path, each with
 * its attributes and look.
 */
#include <Importer/MjcfToUsd/MjcfImporter.h>

#include <Importer/MjcfToUsd/Usd/MjcfUsdPrim.h>
#include <Importer/MjcfToUsd/Usd/MjcfUsdSite.h>

namespace mujoco
{
    void MJCFImporter::addSites(const pxr::UsdStageRefPtr& usdStage, [[maybe_unused]] const pxr::UsdPrim& bodyPrim, const MJCFBody& body,
                                const std::string& bodyPath, const ImportConfig& importConfig)
    {
        for (const auto& site : body.sites)
        {
            const pxr::SdfPath path = m_conversion.siteNames.Make(m_conversion.uniquePrimPaths, usdStage, bodyPath, site->name);
            // Attributes come before the look, because addMaterial reads the prim's group to
            // decide whether it is visible.
            const pxr::UsdPrim prim = addSiteAttributes(createSiteShape(usdStage, path.GetString(), *site, importConfig), *site);
            addLook(usdStage, prim, site->material, site->rgba);
        }
    }
} // namespace mujoco
