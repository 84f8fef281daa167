#pragma once
// Converts a few lines of inline MJCF into a stage file of a fresh temporary
// folder, under the root prim the batch driver uses, and reads the result back.

#include "MjcfTestModel.h"
#include "MjcfImporterSteps.h"

#include <pxr/base/vt/value.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace MujocoTest
{
    inline const std::string RootPrim = "/rootPrim";

    struct ConvertedModel
    {
        ParsedModel parsed;
        pxr::UsdStageRefPtr stage;
        bool converted = false;

        //! Writes the further files beside the model, parses the text with the
        //! given options and converts it into <folder>/robot.usda.
        explicit ConvertedModel(const std::string& mjcf, const ImportConfig& config = ImportConfig(),
                                const std::map<std::string, std::string>& files = {})
        {
            for (const auto& [name, text] : files)
            {
                parsed.folder.Write(name, text);
            }
            parsed.config = WithGeneratedDir(config, parsed.config);
            parsed.Parse(mjcf);
            EXPECT_TRUE(parsed.importer.parsed());
            stage = pxr::UsdStage::CreateNew((parsed.folder.Path() / "robot.usda").string());
            mujoco::MJCFImporterSteps(parsed.importer).setStage(stage);
            converted = parsed.importer.ConvertToUsdStage(RootPrim);
        }

        pxr::UsdPrim Prim(const std::string& path) const { return stage->GetPrimAtPath(pxr::SdfPath(path)); }

        //! The attribute's value; fails the test when the attribute is missing.
        template <class T>
        T Get(const std::string& primPath, const std::string& attribute) const
        {
            T value{};
            const pxr::UsdAttribute attr = Prim(primPath).GetAttribute(pxr::TfToken(attribute));
            EXPECT_TRUE(attr.IsValid()) << primPath << "." << attribute;
            EXPECT_TRUE(attr.Get(&value)) << primPath << "." << attribute;
            return value;
        }

        bool Has(const std::string& primPath, const std::string& attribute) const
        {
            return Prim(primPath).HasAttribute(pxr::TfToken(attribute));
        }

        //! The one target of the prim's relationship, or an empty path.
        pxr::SdfPath Target(const std::string& primPath, const std::string& relationship) const
        {
            pxr::SdfPathVector targets;
            Prim(primPath).GetRelationship(pxr::TfToken(relationship)).GetTargets(&targets);
            return targets.size() == 1 ? targets[0] : pxr::SdfPath();
        }
    };
} // namespace MujocoTest
