/*
 * Runs a three-step conversion over two prefab documents and checks that the products come out
 * linked. The documents "Level" and "Extra" are moved into one context, the steps named in a JSON
 * profile work on them there, and the spawnables are then looked up by product name.
 * AliasingProcessor asks for the link while the prefabs are still documents. The test then checks
 * the alias, the cloned entity and the product dependency that result from it.
 */
#include "SpawnableConversionFixture.h"

#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/Prefab/Spawnable/SpawnableEntityAliases.h>

#include <memory>
#include <string>

namespace PrefabProcessingStackTestTypes
{
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;

    //! What a project's own step does between the removers and the catchment:
    //! lets the entity "Parent" of "Level" stand in for an entity of "Extra".
    class AliasingProcessor : public PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(AliasingProcessor, VQ::SystemAllocator);
        VQ_RTTI(AliasingProcessor, "{8E2D4C61-0A3B-4F59-9C17-5B6A7D8E9F02}", PrefabProcessor);

        void Process(PrefabProcessorContext& context) override
        {
            PrefabDocument* level = nullptr;
            PrefabDocument* extra = nullptr;
            // Any document not named "Level" is taken as extra, so this relies on the context
            // holding just these two. With a third, the last one listed would win.
            context.ListPrefabs(
                [&level, &extra](PrefabDocument& document)
                {
                    (document.GetName() == "Level" ? level : extra) = &document;
                });
            // A failed assertion returns from Process only, and the pipeline goes on. s_alias then
            // stays null, which the test checks before it looks at any product.
            ASSERT_TRUE(level && extra);
            // The call is made on the document that receives the clone, while the document passed
            // in holds the entity to be replaced. The path is the entity's alias "Entity_Parent",
            // not its name "Parent".
            s_alias = extra->CreateEntityAlias(*level, VQ::IO::PathView("Entity_Parent"), EntityAliasType::CloneReplace,
                EntityAliasSpawnableLoadBehavior::LoadAsDependency, VQ::Crc32(11u), context);
        }

        // Static because the pipeline creates the processor from its type name and the test has no
        // object of its own to ask. It serves only as a sign that an alias was made, and is not
        // dereferenced.
        static inline const VQ::Entity* s_alias = nullptr;
    };
} // namespace PrefabProcessingStackTestTypes

namespace
{
    using namespace VqToolsFramework::Prefab;
    using namespace VqToolsFramework::Prefab::PrefabConversionUtils;
    using PrefabProcessingStackTestTypes::AliasingProcessor;
    using VqFramework::Spawnable;

    class PrefabProcessingStackTest : public VqTest::SpawnableConversionFixture
    {
    protected:
        void SetUp() override
        {
            SpawnableConversionFixture::SetUp();
            // Comes after the base SetUp because it uses the application object held by the
            // fixture. The profile names this class in "$type", and it can be created from there
            // only once it is registered.
            m_app.Serialize().Class<AliasingProcessor, PrefabProcessor>()->Version(1);
        }

        // Finds a product by its full name, such as "Level.spawnable". A miss is recorded as a
        // failure and the first product is returned, because a reference has to refer to
        // something, so the list must not be empty. The cast is unchecked and relies on the
        // product being a spawnable.
        static Spawnable& SpawnableNamed(PrefabProcessorContext& context, const char* productId)
        {
            for (ProcessedObjectStore& product : context.GetProcessedObjects())
            {
                if (product.GetId() == productId)
                {
                    return static_cast<Spawnable&>(product.GetAsset());
                }
            }
            ADD_FAILURE() << productId;
            return static_cast<Spawnable&>(context.GetProcessedObjects().front().GetAsset());
        }
        static const VQ::Entity* EntityNamed(const Spawnable& spawnable, const char* name)
        {
            for (const auto& entity : spawnable.GetEntities())
            {
                if (entity->GetName() == name)
                {
                    return entity.get();
                }
            }
            return nullptr;
        }
    };

    TEST_F(PrefabProcessingStackTest, EditorInfoRemovalAnAliasingStepAndTheCatchmentLinkTwoProducts)
    {
        Profile("Play", std::string(R"({"Strip":{"$type":"VqToolsFramework::Prefab::PrefabConversionUtils::EditorInfoRemover"},)"
                                    R"("Alias":{"$type":"AliasingProcessor"},"Catch":{"$type":")") +
                CatchmentType + "\"}}");
        PrefabConversionPipeline pipeline;
        ASSERT_TRUE(pipeline.LoadStackProfile("Play"));
        ASSERT_EQ(pipeline.GetProcessors().size(), 3u);

        PrefabProcessorContext context(VQ::Uuid::CreateName("stack source"));
        PrefabDocument level("Level");
        ASSERT_TRUE(level.SetPrefabDom(MakeLevelDom()));
        // Read before the document is moved into the context. This id is later used to find the
        // entity in both products.
        const VQ::EntityId parentId = level.GetInstance().GetEntityIdFromAliasPath(VQ::IO::PathView("Entity_Parent"));
        ASSERT_TRUE(parentId.IsValid());
        PrefabDocument extra("Extra");
        // Extra never gets a DOM, and its content exists only in the instance. Anchor gives it an
        // entity of its own, so the clone has to be added beside it and not in its place.
        extra.GetInstance().AddEntity(MakeTransformEntity("Anchor", VQ::EntityId()), "Entity_Anchor");
        ASSERT_TRUE(context.AddPrefab(std::move(level)));
        ASSERT_TRUE(context.AddPrefab(std::move(extra)));

        pipeline.ProcessPrefab(context);

        EXPECT_TRUE(context.HasCompletedSuccessfully());
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
        ASSERT_NE(AliasingProcessor::s_alias, nullptr);
        ASSERT_EQ(context.GetProcessedObjects().size(), 2u);
        Spawnable& levelSpawnable = SpawnableNamed(context, "Level.spawnable");
        Spawnable& extraSpawnable = SpawnableNamed(context, "Extra.spawnable");

        // The alias belongs to the spawnable whose entity is replaced, so it is looked up in
        // Level's product and points to Extra's.
        auto aliases = levelSpawnable.TryGetAliasesConst();
        ASSERT_TRUE(aliases.IsValid());
        ASSERT_EQ(std::distance(aliases.begin(), aliases.end()), 1);
        const Spawnable::EntityAlias& alias = *aliases.begin();
        // CloneReplace was requested, but the copying is finished by the time the product exists,
        // so what is recorded is a plain Replace.
        EXPECT_EQ(alias.m_aliasType, Spawnable::EntityAliasType::Replace);
        EXPECT_EQ(alias.m_tag, VQ::Crc32(11u));
        EXPECT_EQ(alias.m_spawnable.GetId(), extraSpawnable.GetId());
        // The same id is searched in both spawnables, because the clone keeps the id of its
        // original. The two indices may differ, since each counts within its own entity list.
        EXPECT_EQ(alias.m_sourceIndex, SpawnableUtils::FindEntityIndex(parentId, levelSpawnable));
        EXPECT_EQ(alias.m_targetIndex, SpawnableUtils::FindEntityIndex(parentId, extraSpawnable));

        const VQ::Entity* clone = EntityNamed(extraSpawnable, "Parent");
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetId(), parentId) << "the clone carries the id of the entity it replaces";
        EXPECT_NE(clone->FindComponent<VqFramework::TransformComponent>(), nullptr);
        EXPECT_NE(EntityNamed(extraSpawnable, "Anchor"), nullptr);

        const auto& dependencies = context.GetRegisteredProductAssetDependencies();
        // Must hold before the lookups below, which dereference the result of find without testing
        // it.
        ASSERT_EQ(dependencies.count(levelSpawnable.GetId()), 1u);
        EXPECT_EQ(dependencies.find(levelSpawnable.GetId())->second.m_assetId, extraSpawnable.GetId());
        // LoadAsDependency on the alias turns into PreLoad on the dependency from Level's product
        // to Extra's.
        EXPECT_EQ(dependencies.find(levelSpawnable.GetId())->second.m_loadBehavior, VQ::Data::AssetLoadBehavior::PreLoad);
    }
} // namespace
