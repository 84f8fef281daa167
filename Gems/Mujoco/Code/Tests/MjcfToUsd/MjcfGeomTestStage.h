/*
 * Parses a model from MJCF text and gives it a fresh stage file in the same folder, with the one
 * body prim that the geom writers put their prims under. The constructor does this in a fixed
 * order. After it, Visual and Collision each write one geom of the first body, while Prim and Get
 * read back what was written. They all share the one importer and stage held here.
 */
#pragma once
// An inline model parsed beside a stage file (<folder>/robot.usda) with one
// body prim, for the geom and material writers, which the tests call one geom
// at a time.

#include "MjcfTestModel.h"
#include "MjcfImporterSteps.h"

#include <Importer/MjcfToUsd/Convert/MjcfAssetCopies.h>

#include <pxr/base/vt/value.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace MujocoTest
{
    inline const std::string BodyPrim = "/robot/b";

    struct GeomStage
    {
        ParsedModel parsed;
        pxr::UsdStageRefPtr stage;

        explicit GeomStage(const std::string& mjcf, const std::map<std::string, std::string>& files = {},
                           const ImportConfig& config = ImportConfig())
        {
            // The files are written before Parse, so that a model naming them finds them on disk.
            for (const auto& [name, text] : files)
            {
                parsed.folder.Write(name, text);
            }
            // This replaces the whole config, so the model name has to be set after it.
            parsed.config = WithGeneratedDir(config, parsed.config);
            parsed.config.model_name = "robot";
            parsed.Parse(mjcf);
            EXPECT_TRUE(parsed.importer.parsed());
            stage = pxr::UsdStage::CreateNew((parsed.folder.Path() / "robot.usda").string());
            // The importer is handed a weak pointer; the reference in this struct keeps the stage
            // alive.
            mujoco::MJCFImporterSteps(parsed.importer).setStage(stage);
            // The conversion names the copies before any geom is written.
            mujoco::MJCFImporterSteps(parsed.importer).conversion().assetCopies =
                mujoco::nameAssetCopies(parsed.importer.model().assetFiles, parsed.folder.Path() / "robot" / "meshes");
            stage->DefinePrim(pxr::SdfPath(BodyPrim), pxr::TfToken("Xform"));
        }

        mujoco::MJCFImporter& Importer() { return parsed.importer; }

        //! The geom of the first body with that name.
        const mujoco::MJCFGeom& Geom(const std::string& name)
        {
            for (const auto& geom : parsed.importer.model().bodies.at(0)->geoms)
            {
                if (geom->name == name)
                {
                    return *geom;
                }
            }
            // The failure is not fatal: the test goes on with an empty geom, static so that the
            // returned reference stays valid.
            ADD_FAILURE() << "no geom " << name;
            static mujoco::MJCFGeom none;
            return none;
        }

        pxr::UsdPrim Visual(const std::string& name) { return mujoco::MJCFImporterSteps(Importer()).createVisualGeom(stage, Geom(name), BodyPrim, parsed.config, name); }
        pxr::UsdPrim Collision(const std::string& name)
        {
            return mujoco::MJCFImporterSteps(Importer()).createCollisionGeom(stage, Geom(name), BodyPrim, parsed.config, name);
        }

        pxr::UsdPrim Prim(const std::string& path) const { return stage->GetPrimAtPath(pxr::SdfPath(path)); }

        template<class T>
        T Get(const pxr::UsdPrim& prim, const std::string& attribute) const
        {
            // A failed read, also one of the wrong type, returns this zero value beside the
            // recorded failure.
            T value{};
            EXPECT_TRUE(prim.GetAttribute(pxr::TfToken(attribute)).Get(&value)) << prim.GetPath().GetString() << "." << attribute;
            return value;
        }
    };
} // namespace MujocoTest
