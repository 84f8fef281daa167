/*
 * Exercises a material manager through a small engine subclass whose materials, refusals and
 * missing default the tests control. Requests go in through FindOrCreateMaterial, pass to the
 * overridden factory methods, and are then checked by comparing shared pointers, reference counts
 * and a count of factory calls. The fixture builds a fresh manager and runs Init before each of
 * its tests, since Init is what creates the default material. A recording trace collects the
 * reports, so the tests can also check what the manager says and how often.
 */
#include <VqFramework/Physics/Material/MaterialManager.h>

#include "Common/RecordingTrace.h"

#include <VqCore/Asset/AssetManager.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
    using Physics::Material;
    using Physics::MaterialAsset;
    using Physics::MaterialId;
    using Physics::MaterialManager;
    using Reference = VQ::Data::Asset<MaterialAsset>;

    // An engine's material: one stored property, enough to tell materials apart, and a hook its destructor runs.
    class EngineMaterial : public Material
    {
    public:
        using Material::Material;
        // The hook runs in the destructor's body, before the members are destroyed, so the
        // function object is still intact while it executes.
        ~EngineMaterial() override
        {
            if (m_onDestroy)
            {
                m_onDestroy();
            }
        }
        // Empty unless a test fills it after creation, so other materials are destroyed without
        // side effects.
        std::function<void()> m_onDestroy;
        // The property name is ignored: whatever name is asked for reads or writes the same single
        // value.
        Physics::MaterialPropertyValue GetProperty(VQStd::string_view) const override { return m_friction; }
        void SetProperty(VQStd::string_view, Physics::MaterialPropertyValue value) override { m_friction = value; }

    private:
        // The starting value that the deletion test reads back to show that a held material still
        // works.
        Physics::MaterialPropertyValue m_friction{ 0.5f };
    };

    // Counts the materials it makes; a requested id listed in m_renamed gets another id, one in m_refused none.
    class EngineManager : public MaterialManager
    {
    public:
        // Counts calls to MakeMaterial, refused ones included; the default material is made
        // elsewhere and does not add to it.
        int m_made = 0;
        // Must be set before Init, which is when the default material is requested.
        bool m_noDefault = false;
        // Starts as the invalid id, which FindOrCreateMaterial turns away before the factory is
        // asked, so nothing is refused until a test sets it.
        MaterialId m_refused;

    protected:
        // The default always gets the id named "Default" and an empty asset reference, so tests
        // can look it up by that name.
        VQStd::shared_ptr<Material> MakeDefaultMaterial() override
        {
            if (m_noDefault)
            {
                return {};
            }
            return std::make_shared<EngineMaterial>(MaterialId::CreateName("Default"), Reference());
        }
        VQStd::shared_ptr<Material> MakeMaterial(const MaterialId& id, const Reference& asset) override
        {
            // Counted ahead of the refusal check, so a test can tell a request that was refused
            // from one that never reached the factory.
            ++m_made;
            if (id == m_refused)
            {
                return {};
            }
            return std::make_shared<EngineMaterial>(id, asset);
        }
    };

    // Builds a reference with an id derived from the name and the name as its hint, without
    // loading anything. Two calls with the same name give separate references to the same asset
    // id, which is how the tests ask for "the same asset" twice.
    Reference AssetNamed(const char* name)
    {
        return Reference(VQ::Data::AssetId(VQ::Uuid::CreateName(name), 0), MaterialAsset::RTTI_Type(), name);
    }

    class MaterialManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_manager = std::make_unique<EngineManager>();
            m_manager->Init();
        }
        // Destroys the manager while the trace still exists. A test that already reset it loses
        // nothing, as resetting an empty unique_ptr does nothing.
        void TearDown() override { m_manager.reset(); }

        // Declared before the manager so that it is destroyed after it and outlives its reports.
        VqTest::RecordingTrace m_trace;
        std::unique_ptr<EngineManager> m_manager;
    };

    // Both the id and the asset's id have to be valid. The count of zero shows that the checks
    // come before the factory call, not after it.
    TEST_F(MaterialManagerTest, InvalidIdsAndAssetsWithoutIdCreateNothing)
    {
        EXPECT_EQ(m_manager->FindOrCreateMaterial(MaterialId(), AssetNamed("ice")), nullptr);
        EXPECT_EQ(m_manager->FindOrCreateMaterial(MaterialId::CreateName("Ice"), Reference()), nullptr);
        EXPECT_EQ(m_manager->m_made, 0);
        EXPECT_EQ(m_manager->GetMaterial(MaterialId()), nullptr);
    }

    TEST_F(MaterialManagerTest, TheSameIdAndAssetGiveTheSameMaterialMadeOnce)
    {
        const MaterialId id = MaterialId::CreateName("Ice");
        const auto first = m_manager->FindOrCreateMaterial(id, AssetNamed("ice"));
        const auto second = m_manager->FindOrCreateMaterial(id, AssetNamed("ice"));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second);
        EXPECT_EQ(m_manager->m_made, 1);
        EXPECT_EQ(m_manager->GetMaterial(id), first);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The material already in the table wins over the new asset, and the caller still gets a
    // usable pointer. Finding the text at position 0 makes this a prefix check, so details may
    // follow the message.
    TEST_F(MaterialManagerTest, AnotherAssetForAKnownIdReportsAndReturnsTheKnownMaterial)
    {
        const MaterialId id = MaterialId::CreateName("Ice");
        const auto first = m_manager->FindOrCreateMaterial(id, AssetNamed("ice"));
        const auto other = m_manager->FindOrCreateMaterial(id, AssetNamed("mud"));
        EXPECT_EQ(other, first);
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0].rfind("MaterialManager: MaterialManager::FindOrCreateMaterial found the requested material, but a "
                                            "different asset was used to create it.",
                      0),
            0u)
            << m_trace.Errors()[0];
    }

    // An asset the asset manager cannot queue (no handler for its type) is not waited for: blocking on the empty
    // reference it gives back only added a second error, that the wait came before any load was queued.
    TEST_F(MaterialManagerTest, AnAssetThatCannotBeQueuedIsReportedOnceAndNotWaitedFor)
    {
        // Created without registering a handler, which is what makes the queueing fail.
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        const auto made = m_manager->FindOrCreateMaterial(MaterialId::CreateName("Ice"), AssetNamed("ice"));
        // Destroyed before any assertion, because a failing ASSERT returns from the test at once
        // and would leave the global instance to the tests that follow.
        VQ::Data::AssetManager::Destroy();
        EXPECT_NE(made, nullptr);
        ASSERT_EQ(m_trace.Errors().size(), 1u) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_NE(m_trace.Errors()[0].find("No handler was registered for this asset"), std::string::npos) << m_trace.Errors()[0];
    }

    // A refusal is not remembered: the second request reaches the factory again, hence two calls
    // and still no entry.
    TEST_F(MaterialManagerTest, AMaterialTheEngineRefusesIsEmptyAndNotEntered)
    {
        m_manager->m_refused = MaterialId::CreateName("Lava");
        EXPECT_EQ(m_manager->FindOrCreateMaterial(m_manager->m_refused, AssetNamed("lava")), nullptr);
        EXPECT_EQ(m_manager->GetMaterial(m_manager->m_refused), nullptr);
        EXPECT_EQ(m_manager->FindOrCreateMaterial(m_manager->m_refused, AssetNamed("lava")), nullptr);
        EXPECT_EQ(m_manager->m_made, 2);
    }

    TEST_F(MaterialManagerTest, DeletingDropsOnlyTheTablesReference)
    {
        const auto defaultMaterial = m_manager->GetDefaultMaterial();
        ASSERT_NE(defaultMaterial, nullptr);
        // Deleting the default by its id has no effect; the table still serves the same object.
        m_manager->DeleteMaterial(defaultMaterial->GetId());
        EXPECT_EQ(m_manager->GetMaterial(defaultMaterial->GetId()), defaultMaterial);

        const MaterialId id = MaterialId::CreateName("Ice");
        const auto held = m_manager->FindOrCreateMaterial(id, AssetNamed("ice"));
        m_manager->DeleteMaterial(id);
        EXPECT_EQ(m_manager->GetMaterial(id), nullptr);
        EXPECT_EQ(held->GetId(), id);
        EXPECT_EQ(held->GetProperty("Friction"), Physics::MaterialPropertyValue(0.5f));
        const auto remade = m_manager->FindOrCreateMaterial(id, AssetNamed("ice"));
        // The old material is still held here, so its address cannot be reused and unequal
        // pointers prove that a new object was made.
        EXPECT_NE(remade, held);
        EXPECT_EQ(m_manager->m_made, 2);
    }

    TEST_F(MaterialManagerTest, DeleteAllMaterialsKeepsOnlyTheDefault)
    {
        const MaterialId ice = MaterialId::CreateName("Ice");
        const MaterialId mud = MaterialId::CreateName("Mud");
        m_manager->FindOrCreateMaterial(ice, AssetNamed("ice"));
        m_manager->FindOrCreateMaterial(mud, AssetNamed("mud"));
        m_manager->DeleteAllMaterials();
        EXPECT_EQ(m_manager->GetMaterial(MaterialId::CreateName("Default")), m_manager->GetDefaultMaterial());
        EXPECT_EQ(m_manager->GetMaterial(ice), nullptr);
        EXPECT_EQ(m_manager->GetMaterial(mud), nullptr);
    }

    // Both defaults have the same id, so the second Init has to replace the table entry as well as
    // the default pointer. If only one changed, lookup and GetDefaultMaterial would return
    // different objects.
    TEST_F(MaterialManagerTest, ASecondInitLeavesOneDefaultMaterialThatTheTableServes)
    {
        const auto first = m_manager->GetDefaultMaterial();
        m_manager->Init();
        const auto second = m_manager->GetDefaultMaterial();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(m_manager->GetMaterial(second->GetId()), second) << "the table and the default agree";
        m_manager->DeleteAllMaterials();
        EXPECT_EQ(m_manager->GetMaterial(second->GetId()), second);
        EXPECT_EQ(first.use_count(), 1) << "the replaced default is no longer held by the manager";
    }

    // The reported counts leave out the manager's own references: each local pointer counts as 1.
    // Nobody holds "Mud", so it must not appear, and the exact comparison also fixes the order,
    // table materials first and the default last.
    TEST_F(MaterialManagerTest, DestructionReportsMaterialsStillHeld)
    {
        const MaterialId ice = MaterialId::CreateName("Ice");
        const auto held = m_manager->FindOrCreateMaterial(ice, AssetNamed("ice.physicsmaterial"));
        m_manager->FindOrCreateMaterial(MaterialId::CreateName("Mud"), AssetNamed("mud.physicsmaterial"));
        const auto heldDefault = m_manager->GetDefaultMaterial();
        m_manager.reset();
        const std::vector<std::string> expected = {
            "PhysX Material Manager: Leak: Material '" + std::string(ice.ToString().c_str()) +
                "' (from asset 'ice.physicsmaterial') is still being referenced by 1 objects.",
            "PhysX Material Manager: Leak: Default material '" + std::string(MaterialId::CreateName("Default").ToString().c_str()) +
                "' is still being referenced by 1 objects.",
        };
        EXPECT_EQ(m_trace.Warnings(), expected);
        EXPECT_EQ(held.use_count(), 1);
        EXPECT_EQ(heldDefault.use_count(), 1);
    }

    // A material the manager drops may call back into it from its destructor, to unregister itself or to look
    // itself up: by then the table no longer lists it, and the material is destroyed exactly once.
    TEST(MaterialManager, MaterialsItDropsMayCallBackIntoIt)
    {
        enum class Drop
        {
            DeleteOne,
            DeleteAll,
            DestroyManager
        };
        // Runs six rounds: three ways to drop the material, each with a destructor that either
        // deletes its id or looks it up.
        for (const Drop drop : { Drop::DeleteOne, Drop::DeleteAll, Drop::DestroyManager })
        {
            for (const bool unregisters : { false, true })
            {
                VqTest::RecordingTrace trace;
                auto manager = std::make_unique<EngineManager>();
                manager->Init();
                const MaterialId ice = MaterialId::CreateName("Ice");
                int destroyed = 0;
                bool listed = false;
                // The returned pointer is a temporary that ends with this statement, leaving the
                // table as the only owner, so the drop really destroys the material. The hook
                // captures the raw manager pointer because reset() empties the unique_ptr before
                // it deletes the manager.
                static_cast<EngineMaterial&>(*manager->FindOrCreateMaterial(ice, AssetNamed("ice"))).m_onDestroy =
                    [&destroyed, &listed, unregisters, ice, callee = manager.get()]()
                {
                    ++destroyed;
                    if (unregisters)
                    {
                        callee->DeleteMaterial(ice);
                    }
                    else
                    {
                        listed = callee->GetMaterial(ice) != nullptr;
                    }
                };
                switch (drop)
                {
                case Drop::DeleteOne:
                    manager->DeleteMaterial(ice);
                    break;
                case Drop::DeleteAll:
                    manager->DeleteAllMaterials();
                    break;
                case Drop::DestroyManager:
                    manager.reset();
                    break;
                }
                // Numbers the round for failure messages: DeleteAll with unregistering is 1 * 2 +
                // 1 = 3.
                const int row = static_cast<int>(drop) * 2 + (unregisters ? 1 : 0);
                EXPECT_EQ(destroyed, 1) << row;
                EXPECT_FALSE(listed) << row;
                // In the DestroyManager rounds there is no manager left to ask.
                if (manager)
                {
                    EXPECT_EQ(manager->GetMaterial(ice), nullptr) << row;
                    EXPECT_EQ(manager->GetMaterial(MaterialId::CreateName("Default")), manager->GetDefaultMaterial()) << row;
                }
                // Covers leak warnings too: with nothing held by the test, even destroying the
                // manager must stay silent.
                EXPECT_TRUE(trace.Reports().empty()) << row;
            }
        }
    }

    // Builds its own manager, because the fixture has already run Init by the time a test body
    // could set the flag. A missing default is reported but does not stop other materials from
    // being made.
    TEST(MaterialManager, InitReportsAMissingDefaultMaterial)
    {
        VqTest::RecordingTrace trace;
        EngineManager manager;
        manager.m_noDefault = true;
        manager.Init();
        EXPECT_TRUE(trace.Saw("Failed to create default material"));
        EXPECT_EQ(manager.GetDefaultMaterial(), nullptr);
        EXPECT_NE(manager.FindOrCreateMaterial(MaterialId::CreateName("Ice"), AssetNamed("ice")), nullptr);
    }
} // namespace
