#pragma once
// A parsed inline model beside an in-memory stage, for the writers that run
// on their own: the test sets up whatever prims the writer expects.

#include "MjcfTestModel.h"
#include "MjcfImporterSteps.h"

#include <pxr/base/vt/value.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <string>

namespace MujocoTest
{
    struct WriterStage
    {
        ParsedModel model;
        pxr::UsdStageRefPtr stage = pxr::UsdStage::CreateInMemory();

        explicit WriterStage(const std::string& mjcf)
            : model(mjcf)
        {
            EXPECT_TRUE(model.importer.parsed());
            mujoco::MJCFImporterSteps(model.importer).setStage(stage);
        }

        mujoco::MJCFImporter& Importer() { return model.importer; }
        pxr::UsdPrim Prim(const std::string& path) const { return stage->GetPrimAtPath(pxr::SdfPath(path)); }
        pxr::UsdPrim Define(const std::string& path, const char* type = "Xform") const
        {
            return stage->DefinePrim(pxr::SdfPath(path), pxr::TfToken(type));
        }

        //! The attribute's value; fails the test when the attribute is missing.
        template<class T>
        T Get(const std::string& primPath, const std::string& attribute) const
        {
            T value{};
            const pxr::UsdAttribute attr = Prim(primPath).GetAttribute(pxr::TfToken(attribute));
            EXPECT_TRUE(attr.IsValid() && attr.Get(&value)) << primPath << "." << attribute;
            return value;
        }
        bool Has(const std::string& primPath, const std::string& attribute) const
        {
            return Prim(primPath).HasAttribute(pxr::TfToken(attribute));
        }
        std::size_t AttributeCount(const std::string& primPath) const { return Prim(primPath).GetAttributes().size(); }
    };
} // namespace MujocoTest
