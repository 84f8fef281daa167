/*
 * Checks which material a runtime LOD gives a mesh that falls back to the model's fallback slot.
 * Both tests pass a material asset to one helper, which wraps it in a one-mesh model and asks for
 * the LOD; they differ in whether that asset has finished loading. The slot's id reaches the mesh
 * either way, while the material follows only from a ready asset.
 */
#include "../Material/MaterialTestFixture.h"

#include <Lumora/RPI.Public/Model/ModelLod.h>
#include <Lumora/RPI.Public/Model/ModelSystem.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <gtest/gtest.h>

namespace RpiTest
{
    //! Runtime materials with a model system; the meshes need no buffers, only their material slot.
    class ModelLodMaterialTest : public MaterialRuntimeTest
    {
    protected:
        // The base fixture comes up first and goes down last, so the model databases live entirely
        // inside the material runtime's lifetime.
        void SetUp() override
        {
            MaterialRuntimeTest::SetUp();
            ModelSystem::Init();
        }
        void TearDown() override
        {
            ModelSystem::Shutdown();
            MaterialRuntimeTest::TearDown();
        }

        //! One LOD of one mesh without buffers in the model's fallback slot, which holds the material.
        static VQ::Data::Instance<ModelLod> LodWithSlotMaterial(const VQ::Data::Asset<MaterialAsset>& material)
        {
            VQ::Data::Asset<ModelLodAsset> lod(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), new ModelLodAsset(), VQ::Data::AssetLoadBehavior::Default);
            lod->AddMesh(ModelLodAsset::Mesh());
            // An asset wrapped around a new object does not count as ready until this call; the
            // loading material below relies on leaving it out.
            lod->SetReady();
            VQ::Data::Asset<ModelAsset> model(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), new ModelAsset(), VQ::Data::AssetLoadBehavior::Default);
            const VQ::Data::Asset<ModelLodAsset> lods[] = { lod };
            // Slot 3 is the one slot the model has, so the mesh, which names no slot itself, ends
            // up with id 3.
            model->InitData(VQ::Name("model"), lods, {}, ModelMaterialSlot{ 3, VQ::Name("paint"), material }, {});
            model->SetReady();
            return ModelLod::FindOrCreate(lod, model);
        }
    };

    TEST_F(ModelLodMaterialTest, AReadyDefaultMaterialGivesTheMeshTheSharedMaterial)
    {
        const VQ::Data::Asset<MaterialAsset> material = MaterialOf(MaterialType([](MaterialTypeAssetCreator&) {}));
        const VQ::Data::Instance<ModelLod> lod = LodWithSlotMaterial(material);
        ASSERT_TRUE(lod);
        const ModelLod::Mesh& mesh = lod->GetMeshes()[0];
        EXPECT_EQ(mesh.m_materialSlotStableId, 3u);
        ASSERT_TRUE(mesh.m_material);
        // Comparing pointers shows that the mesh holds the database's shared instance and not a
        // material of its own.
        EXPECT_EQ(mesh.m_material.get(), Material::FindOrCreate(material).get());
    }

    TEST_F(ModelLodMaterialTest, ADefaultMaterialStillLoadingLeavesTheMeshWithoutOne)
    {
        // Data that has not finished loading.
        const VQ::Data::Asset<MaterialAsset> loading(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), new MaterialAsset(), VQ::Data::AssetLoadBehavior::Default);
        ASSERT_FALSE(loading.IsReady());
        const VQ::Data::Instance<ModelLod> lod = LodWithSlotMaterial(loading);
        ASSERT_TRUE(lod);
        const ModelLod::Mesh& mesh = lod->GetMeshes()[0];
        EXPECT_EQ(mesh.m_materialSlotStableId, 3u);
        EXPECT_EQ(mesh.m_materialSlotName, VQ::Name("paint"));
        EXPECT_FALSE(mesh.m_material);
        // A count of 0 also rules out a material that was built from the unfinished data and then
        // left unused by the mesh.
        EXPECT_EQ(VQ::Data::InstanceDatabase<Material>::Instance().GetInstanceCount(), 0u);
    }
} // namespace RpiTest
