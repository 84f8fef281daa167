/*
 * Builds material types through MaterialTypeAssetCreator and checks the finished asset, the
 * messages reported on the way, and what the asset does when it is loaded from bytes or told of a
 * shader reload. A build runs from Begin through AddShader, property and functor calls to End;
 * where shader parameters matter, a parameter layout is created, set and connected before End. One
 * fixture makes small shaders and resource group layouts, and a second one derived from it also
 * holds a creator that is already begun. The tests share m_trace, the record of errors, warnings
 * and asserts, which is cleared before a stretch of work whose messages are compared exactly. Most
 * failure tests are tables of steps, each run against a creator in a known state.
 */
#include <Tests/Asset/AssetEventListener.h>
#include <Tests/RPI/MaterialProductSetup.h>
#include <Tests/RPI/ShaderAssetTestFixture.h>
#include <Tests/Support/CallbackMatrix.h>

#include <Lumora/RPI.Reflect/Asset/AssetInitBus.h>
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAsset.h>
#include <Lumora/RPI.Reflect/Material/MaterialTypeAssetCreator.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/IO/ByteContainerStream.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using Calls = std::vector<std::string>;
    using DrawItemType = ShaderCollection::Item::DrawItemType;
    using SrgLayoutPtr = VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout>;

    //! A functor that writes one shader parameter and can refuse its connections.
    class ParameterFunctor : public MaterialFunctor
    {
    public:
        // ALoadedAssetFinishesOnTheInitTickAndFollowsShaderReloads casts a functor read back from
        // bytes to this class with RttiCast, which works through the type identity given here.
        VQ_RTTI(ParameterFunctor, "{0F6C3E1A-5B2D-4C7E-9A8B-1D2E3F4A5B6C}", MaterialFunctor);
        VQ_CLASS_ALLOCATOR(ParameterFunctor, VQ::SystemAllocator);
        // A functor made without arguments accepts its connections. ReenteringFunctor is built
        // through this constructor as well.
        ParameterFunctor()
            : ParameterFunctor(true)
        {
        }
        explicit ParameterFunctor(bool connects)
            : m_connects(connects)
        {
            // The parameter is listed at construction, so it is already known when
            // CreateMaterialShaderParameterLayout gathers the parameters of the functors added so
            // far. A functor added after that call would not have its parameter in that layout.
            m_functorShaderParameters.emplace_back("m_scaled", "float", 4u);
        }
        // The result depends on m_connects alone. Whether the parameter was found is kept apart in
        // m_foundParameter, so a refusing functor can still show that it was called with a
        // complete layout.
        bool UpdateShaderParameterConnections(const MaterialShaderParameterLayout& layout) override
        {
            m_foundParameter = layout.GetParameterIndex("m_scaled").IsValid();
            return m_connects;
        }
        // This is the one field reflected for serialization, under the name "connects", so it is
        // saved and loaded with the functor.
        bool m_connects = true;
        // False also means that the functor was not reached at all, which is how the re-entrancy
        // test tells that a pass stopped early. It is not reflected and starts false again after a
        // load.
        bool m_foundParameter = false;
    };

    // Tests on this fixture make their own creators. It supplies the reflection needed to save and
    // load a material type, a default option layout, and helpers that build shaders and list the
    // items of an asset.
    class MaterialTypeAssetTest : public RpiTest::ShaderAssetTest
    {
    protected:
        // The base fixture comes up first, because the serialize context and the layout helpers
        // used below belong to it.
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            VQ::SerializeContext& context = Context();
            RpiTest::ReflectMaterialTypeProduct(&context);
            // The functor is registered as a class derived from MaterialFunctor, so a material
            // type that holds one through a base pointer can be written and read back with its
            // real type.
            context.Class<ParameterFunctor, MaterialFunctor>()->Version(0)->Field("connects", &ParameterFunctor::m_connects);
            // MaterialShader falls back to this layout when it is given none, so such shaders
            // declare o_a and o_b, in that order.
            m_options = Layout({ Bool("o_a", 0, 0), Bool("o_b", 1, 1) });
            // Messages from the set-up are dropped here, so tests can compare whole message lists
            // without allowing for them.
            m_trace.Clear();
        }
        void TearDown() override
        {
            // The layout holds option names, and nothing that holds a name may outlive the
            // fixture, so it is released before the base goes down.
            m_options.reset();
            ShaderAssetTest::TearDown();
        }

        // Two layouts with the same name and slot still get different hashes when their input
        // names differ, as m_a and m_b do. The clash tests depend on that. With a null input the
        // layout is finalized empty.
        static SrgLayoutPtr Srg(const char* name, uint32_t slot, const char* input = nullptr)
        {
            SrgLayoutPtr layout = SrgLayout(name, slot);
            if (input)
            {
                layout->AddShaderInput(VQ::RHI::ShaderInputConstantDescriptor(VQ::Name(input), 0, 16, 0, 0));
            }
            // Inputs are added before this call, which closes the layout. The check is an EXPECT
            // because the ASSERT macros of GoogleTest cannot be used in a function that returns a
            // value.
            EXPECT_TRUE(layout->Finalize());
            return layout;
        }

        //! A shader over the option layout with these SRG layouts, under its own id and `hint`.
        Asset<ShaderAsset> MaterialShader(const char* hint, std::initializer_list<SrgLayoutPtr> layouts, ShaderOptionGroup::LayoutPtr options = {})
        {
            // The parameter is reused as the resolved layout, so the rest of the method need not
            // know whether the caller passed one.
            options = options ? options : m_options;
            ShaderAssetCreator creator;
            // A new random id on each call keeps two shaders apart even when their hints and
            // contents are the same, so tests can compare ids to see which shader was chosen.
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name("shader"));
            creator.SetDrawListName(VQ::Name("forward"));
            // The creator takes a pointer to a mutable layout while LayoutPtr points to a const
            // one, hence the cast. The count of an intrusive pointer lives in the object, so the
            // new pointer shares ownership with the old one, and shaders made with the default
            // share one layout object.
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(options.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
            AddSupervariant(creator, "", layouts);
            // EndAPI closes the block opened by BeginAPI, with the supervariant and its resource
            // group layouts added in between, and has to come before End.
            EXPECT_TRUE(creator.EndAPI());
            Asset<ShaderAsset> shader;
            EXPECT_TRUE(creator.End(shader));
            // The hint is set after End, since End fills in the reference. Clash errors quote it,
            // as in "SRG layout from a.shader clashes with layout from b.shader".
            shader.SetHint(hint);
            return shader;
        }

        // Flattens the walk over the shader items into pairs of pipeline name and "tag#index", in
        // the order visited. The second general shader with tag forward, for example, becomes an
        // empty pipeline name with "forward#1".
        static std::vector<std::pair<std::string, std::string>> Visit(MaterialTypeAsset& asset)
        {
            std::vector<std::pair<std::string, std::string>> visited;
            asset.ForAllShaderItems(
                [&](const VQ::Name& pipeline, ShaderCollection::Item& item, uint32_t index)
                {
                    visited.emplace_back(std::string(pipeline.GetCStr()), std::string(item.GetShaderTag().GetCStr()) + "#" + std::to_string(index));
                    // Returning false lets the walk go on to the next item, so the list covers all
                    // of them.
                    return false;
                });
            return visited;
        }

        // It is also used to build option groups in the tests, whose variant ids then fit shaders
        // made with the default layout.
        ShaderOptionGroup::LayoutPtr m_options;
    };

    // An asset that was constructed but not built answers each layout query with null instead of
    // failing, for the default supervariant, for an index and for a name.
    TEST_F(MaterialTypeAssetTest, AFreshAssetHasVersionOneAndNoLayouts)
    {
        MaterialTypeAsset asset;
        EXPECT_EQ(asset.GetVersion(), 1u);
        EXPECT_EQ(asset.GetMaterialSrgLayout(), nullptr);
        EXPECT_EQ(asset.GetMaterialSrgLayout(SupervariantIndex(0)), nullptr);
        EXPECT_EQ(asset.GetMaterialSrgLayout(VQ::Name("")), nullptr);
        EXPECT_EQ(asset.GetObjectSrgLayout(DrawItemType::Custom), nullptr);
        EXPECT_TRUE(Visit(asset).empty());
        // Initialization has nothing to prepare without shaders, and that counts as success.
        EXPECT_TRUE(asset.InitializeNonSerializedData());
        VQ::Name name("a");
        // With no version updates there is no rename to apply: the result is false and the name
        // passed in stays as it was.
        EXPECT_FALSE(asset.ApplyPropertyRenames(name));
        EXPECT_EQ(name, VQ::Name("a"));
    }

    //! The last reference to a material type, its shader, and the shader data a ready or reload event brings.
    struct TypeWithShader
    {
        Asset<MaterialTypeAsset> m_type;
        Asset<ShaderAsset> m_shader;
        // Refers to the same shader data as m_shader, but as AssetData, the type the ready and
        // reload events carry.
        Asset<VQ::Data::AssetData> m_arrived;
    };

    TEST_F(MaterialTypeAssetTest, ShaderReadyAndReloadHandlersSurviveWhatTheOtherHandlersDo)
    {
        // Both events have the same signature, so one loop over pointers to members runs the whole
        // matrix once for ready and once for reloaded.
        for (const auto event : { &VQ::Data::AssetEvents::OnAssetReady, &VQ::Data::AssetEvents::OnAssetReloaded })
        {
            SCOPED_TRACE(event == &VQ::Data::AssetEvents::OnAssetReady ? "ready" : "reloaded");
            VqTest::CallbackCalls<TypeWithShader> calls;
            calls.make = [this]
            {
                auto subject = std::make_unique<TypeWithShader>();
                subject->m_shader = MaterialShader("reloaded.shader", {});
                MaterialTypeAssetCreator creator;
                creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
                creator.AddShader(subject->m_shader, {}, VQ::Name("forward"));
                // The same shader goes into the lowEnd pipeline too, so a handler has two
                // collections to update and the question asked later can look at both.
                creator.AddShader(subject->m_shader, {}, VQ::Name("depth"), DrawItemType::Raster, VQ::Name("lowEnd"));
                EXPECT_TRUE(creator.End(subject->m_type));
                // The qualified name picks one of the two bus handlers the asset derives from. The
                // other, AssetInitBus, is queried in the same way in the loading tests.
                EXPECT_TRUE(subject->m_type->VQ::Data::AssetBus::MultiHandler::BusIsConnectedId(subject->m_shader.GetId()));
                subject->m_arrived = Asset<VQ::Data::AssetData>(subject->m_shader.Get(), VQ::Data::AssetLoadBehavior::Default);
                return subject;
            };
            // The listener sits on the id of the shader, the same address the material type
            // listens on, so its callback runs among the handlers of the same event.
            calls.subscribe = [](TypeWithShader& subject, std::function<void()> callback) -> VqTest::CallbackCalls<TypeWithShader>::Token
            { return std::make_shared<VqTest::AssetEventListener>(subject.m_arrived.GetId(), std::move(callback)); };
            // The subject may be gone when the event returns: the trigger holds nothing of it.
            calls.trigger = [event](TypeWithShader& subject)
            {
                // This local copy keeps the shader data and its id alive for the whole dispatch,
                // even if a callback destroys the subject in the middle of it.
                const Asset<VQ::Data::AssetData> arrived = subject.m_arrived;
                VQ::Data::AssetBus::Event(arrived.GetId(), event, arrived);
            };
            calls.ask = [](TypeWithShader& subject)
            {
                // Whatever the callback did, a surviving type must still point at the shader in
                // its general collection and in its pipeline collection.
                EXPECT_EQ(subject.m_type->GetGeneralShaderCollection()[0].GetShaderAsset().Get(), subject.m_shader.Get());
                EXPECT_EQ(subject.m_type->GetMaterialPipelinePayloads().at(VQ::Name("lowEnd")).m_shaderCollection[0].GetShaderAsset().Get(),
                    subject.m_shader.Get());
            };
            // The type lets go of the shader it held: the event's own reference is then the last.
            calls.clear = [](TypeWithShader& subject) { subject.m_shader.Reset(); };
            VqTest::RunCallbackMatrix(calls);
        }
        // Checked after both events, so an assert raised in any run of the matrix fails the test.
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(MaterialTypeAssetTest, ShadersAreVisitedGeneralFirstThenPerPipelineAndTagsAreUniquePerCollection)
    {
        const Asset<ShaderAsset> shader = MaterialShader("plain.shader", {});
        MaterialTypeAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        // This pipeline shader is added before the general ones, and the walk below still reports
        // the general ones first.
        creator.AddShader(shader, {}, VQ::Name("depth"), DrawItemType::Raster, VQ::Name("lowEnd"));
        // The tag depth is already taken in lowEnd, but tags need to be unique only within one
        // collection, so this is accepted.
        creator.AddShader(shader, {}, VQ::Name("depth"));
        creator.AddShader(shader, {}, VQ::Name("forward"));
        creator.AddShader(shader, {}, VQ::Name("depth"), DrawItemType::Raster, VQ::Name("lowEnd2"));
        creator.AddUvName(VQ::RHI::ShaderSemantic(VQ::Name("UV"), 1), VQ::Name("Unwrapped"));
        // Repeating a UV name for the same shader input is accepted and stored once. A different
        // name for that input is an error, as BuildStepsThatFailStopTheBuild shows.
        creator.AddUvName(VQ::RHI::ShaderSemantic(VQ::Name("UV"), 1), VQ::Name("Unwrapped"));
        Asset<MaterialTypeAsset> asset;
        ASSERT_TRUE(creator.End(asset)) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(asset->GetStatus(), VQ::Data::AssetStatus::Ready);
        EXPECT_TRUE(asset->VQ::Data::AssetBus::MultiHandler::BusIsConnectedId(shader.GetId()));

        const auto visited = Visit(*asset.Get());
        // Two general shaders and one in each of the two pipelines make four visits.
        ASSERT_EQ(visited.size(), 4u);
        EXPECT_EQ(visited[0], std::make_pair(std::string(), std::string("depth#0")));
        // The index counts within the collection of the item: forward is third in the order of
        // adding but second among the general shaders, so it is 1.
        EXPECT_EQ(visited[1], std::make_pair(std::string(), std::string("forward#1")));
        // The two pipeline names are compared as a set, so the test does not depend on the order
        // in which the pipelines are walked.
        EXPECT_EQ((std::set<std::string>{ visited[2].first, visited[3].first }), (std::set<std::string>{ "lowEnd", "lowEnd2" }));
        EXPECT_EQ(visited[2].second, "depth#0");
        EXPECT_TRUE(asset->GetGeneralShaderCollection().HasShaderTag(VQ::Name("forward")));
        EXPECT_EQ(asset->GetGeneralShaderCollection()[VQ::Name("forward")].GetShaderTag(), VQ::Name("forward"));
        EXPECT_FALSE(asset->GetGeneralShaderCollection().HasShaderTag(VQ::Name("shadow")));
        ASSERT_EQ(asset->GetMaterialPipelinePayloads().size(), 2u);
        // A pipeline has a properties layout after End even though no property was declared for
        // it.
        EXPECT_NE(asset->GetMaterialPipelinePayloads().at(VQ::Name("lowEnd")).m_materialPropertiesLayout, nullptr);

        // The map is taken by value, so clearing this copy must leave the asset with its one
        // entry.
        MaterialUvNameMap uvNames = asset->GetUvNameMap();
        ASSERT_EQ(uvNames.size(), 1u);
        uvNames.clear();
        EXPECT_EQ(asset->GetUvNameMap().size(), 1u);
        EXPECT_EQ(m_trace.Errors(), Calls{});
    }

    TEST_F(MaterialTypeAssetTest, BuildStepsThatFailStopTheBuild)
    {
        // A shader without resource group layouts agrees with any other, so it can be mixed into a
        // case without causing a clash itself.
        const Asset<ShaderAsset> plain = MaterialShader("plain.shader", {});
        // The layouts of materialA and materialB differ just in the input name. The hints matter
        // too, because the expected errors quote them.
        const Asset<ShaderAsset> materialA = MaterialShader("a.shader", { Srg("MaterialSrg", 2, "m_a") });
        const Asset<ShaderAsset> materialB = MaterialShader("b.shader", { Srg("MaterialSrg", 2, "m_b") });
        // An object layout has to agree only among shaders of one draw item type, so the case
        // below adds both shaders with the default type. The material layout must agree over the
        // whole type, so its case spreads the shaders over two draw item types and a pipeline.
        const Asset<ShaderAsset> objectA = MaterialShader("oa.shader", { Srg("ObjectSrg", 1, "m_a") });
        const Asset<ShaderAsset> objectB = MaterialShader("ob.shader", { Srg("ObjectSrg", 1, "m_b") });
        using Step = std::function<void(MaterialTypeAssetCreator&)>;
        // Each step runs between Begin and End on a new creator and must make End fail.
        struct Case
        {
            const char* m_name;
            Step m_step;
            // The errors expected from the step, without the closing one that End adds. An empty
            // list skips the comparison, and then just the failure of the build is checked.
            Calls m_errors;
        };
        const std::vector<Case> cases = {
            { "same tag twice", [&](MaterialTypeAssetCreator& c) { c.AddShader(plain, {}, VQ::Name("t")); c.AddShader(plain, {}, VQ::Name("t")); },
                { "NameIdReflectionMap: ID already exists in the map. It is not permitted to insert the same ID multiple times.",
                    "MaterialTypeAsset: Failed to insert shader tag 't' for pipeline ''. Shader tag must be unique." } },
            { "material SRG clash",
                [&](MaterialTypeAssetCreator& c) { c.AddShader(plain); c.AddShader(materialA); c.AddShader(materialB, {}, {}, DrawItemType::Dispatch, VQ::Name("p")); },
                { "MaterialTypeAsset: All shaders in a material must use the same material ShaderResourceGroup.",
                    "MaterialTypeAsset: SRG layout from a.shader clashes with layout from b.shader." } },
            { "object SRG clash in one draw item type",
                [&](MaterialTypeAssetCreator& c) { c.AddShader(objectA); c.AddShader(objectB); },
                { "MaterialTypeAsset: All shaders in a material must use the same object ShaderResourceGroup.",
                    "MaterialTypeAsset: SRG layout from oa.shader clashes with layout from ob.shader." } },
            { "null shader", [&](MaterialTypeAssetCreator& c) { c.AddShader(Asset<ShaderAsset>()); }, { "MaterialTypeAsset: ShaderAsset is null" } },
            { "null functor", [&](MaterialTypeAssetCreator& c) { c.AddMaterialFunctor({}); }, { "MaterialTypeAsset: MaterialFunctor is null" } },
            { "two UV names for one input",
                [&](MaterialTypeAssetCreator& c)
                {
                    c.AddUvName(VQ::RHI::ShaderSemantic(VQ::Name("UV"), 0), VQ::Name("Tiled"));
                    // The input UV0 already has the name Tiled, so a second, different name for it
                    // is refused.
                    c.AddUvName(VQ::RHI::ShaderSemantic(VQ::Name("UV"), 0), VQ::Name("Unwrapped"));
                },
                { "MaterialTypeAsset: Multiple UV names are defined for shader input " + std::string(VQ::RHI::ShaderSemantic(VQ::Name("UV"), 0).ToString().c_str()) + "." } },
            { "update above the type's version",
                [&](MaterialTypeAssetCreator& c) { c.SetVersion(3); c.AddVersionUpdate(MaterialVersionUpdate(4)); }, {} },
            { "functor parameters without a material SRG",
                [&](MaterialTypeAssetCreator& c)
                {
                    c.AddMaterialFunctor(VQStd::intrusive_ptr<MaterialFunctor>(new ParameterFunctor()));
                    // The functor goes in first so that m_scaled is part of the layout created
                    // here. It is a real shader parameter, and with no shader that brings a
                    // material SRG there is nothing to connect it to.
                    c.SetMaterialShaderParameterLayout(c.CreateMaterialShaderParameterLayout());
                    c.UpdateShaderParameterConnections();
                },
                { "MaterialTypeAsset: Could not map properties to shader inputs because there is no material ShaderResourceGroup." } },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            MaterialTypeAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            c.m_step(creator);
            Asset<MaterialTypeAsset> asset;
            EXPECT_FALSE(creator.End(asset)) << c.m_name;
            // A failed End must leave the reference of the caller empty, not pointing at a partly
            // built type.
            EXPECT_EQ(asset.Get(), nullptr) << c.m_name;
            EXPECT_GT(creator.GetErrorCount(), 0) << c.m_name;
            if (!c.m_errors.empty())
            {
                Calls expected = c.m_errors;
                // End reports an error of its own that gives the number of errors before it. That
                // report has raised the count by the time it is read here, so a count of 2 goes
                // with the text "1 error(s) reported".
                expected.push_back("MaterialTypeAsset: Cannot continue building MaterialTypeAsset because " +
                    std::to_string(creator.GetErrorCount() - 1) + " error(s) reported");
                EXPECT_EQ(m_trace.Errors(), expected) << c.m_name;
            }
        }
    }

    // The creator's own lifecycle: whatever ended the last build (a failed End, an End without Begin, a second
    // End), the next Begin and End build a whole type of their own, with nothing left over and nothing asserted.
    TEST_F(MaterialTypeAssetTest, ACreatorBuildsTheNextTypeWholeAfterAFailedEndOrAnEndOutOfTurn)
    {
        const auto newId = [] { return VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0); };
        using Step = std::function<void(MaterialTypeAssetCreator&)>;
        // Each step leaves the creator after an End that failed or came out of turn. The loop then
        // runs one normal build on the same creator.
        const std::vector<std::pair<const char*, Step>> cases = {
            { "a property left open",
                [&](MaterialTypeAssetCreator& c)
                {
                    c.Begin(newId());
                    // The property is opened and not closed, which is enough for End to fail. Its
                    // name must not show up in the layout of the next build.
                    c.BeginMaterialProperty(VQ::Name("left"), MaterialPropertyDataType::Float);
                    Asset<MaterialTypeAsset> asset;
                    EXPECT_FALSE(c.End(asset));
                } },
            { "a failed step",
                [&](MaterialTypeAssetCreator& c)
                {
                    c.Begin(newId());
                    c.AddShader(Asset<ShaderAsset>());
                    Asset<MaterialTypeAsset> asset;
                    EXPECT_FALSE(c.End(asset));
                } },
            { "an update above the type's version",
                [&](MaterialTypeAssetCreator& c)
                {
                    c.Begin(newId());
                    c.SetVersion(3);
                    // An update to version 4 cannot belong to a type at version 3, so End refuses
                    // the build.
                    c.AddVersionUpdate(MaterialVersionUpdate(4));
                    Asset<MaterialTypeAsset> asset;
                    EXPECT_FALSE(c.End(asset));
                } },
            { "an End after a whole build",
                [&](MaterialTypeAssetCreator& c)
                {
                    c.Begin(newId());
                    Asset<MaterialTypeAsset> first;
                    EXPECT_TRUE(c.End(first));
                    Asset<MaterialTypeAsset> second;
                    // The first End completed the build, so this one has nothing to finish. It
                    // fails, leaves its own output null and does not disturb the type already
                    // handed out.
                    EXPECT_FALSE(c.End(second));
                    EXPECT_EQ(second.Get(), nullptr);
                    EXPECT_NE(first.Get(), nullptr) << "the built type stays with its caller";
                } },
        };
        for (const auto& [name, step] : cases)
        {
            SCOPED_TRACE(name);
            MaterialTypeAssetCreator creator;
            step(creator);
            // The messages of the step are expected and dropped here. What is compared further
            // down belongs to the new build alone.
            m_trace.Clear();
            creator.Begin(newId());
            creator.BeginMaterialProperty(VQ::Name("fresh"), MaterialPropertyDataType::Float);
            creator.EndMaterialProperty();
            Asset<MaterialTypeAsset> asset;
            // The result is kept so that the asset is read only when it was built. The checks
            // below would otherwise dereference an empty reference after a failure.
            const bool built = creator.End(asset);
            EXPECT_TRUE(built) << ::testing::PrintToString(m_trace.Errors());
            EXPECT_EQ(m_trace.Asserts(), Calls{});
            // Begin has to start the count afresh, because the failed steps left it above zero.
            EXPECT_EQ(creator.GetErrorCount(), 0);
            const MaterialPropertiesLayout* layout = built ? asset->GetMaterialPropertiesLayout() : nullptr;
            if (!layout)
            {
                ADD_FAILURE() << "no layout";
                // Moving on, instead of leaving the test with an ASSERT, lets the remaining cases
                // run after one has failed.
                continue;
            }
            // One property means that "left", from the first case, was not carried over into this
            // layout.
            EXPECT_EQ(layout->GetPropertyCount(), 1u);
            EXPECT_TRUE(layout->FindPropertyIndex(VQ::Name("fresh")).IsValid());
            // The case with the update set version 3, so 1 shows that the new type started from
            // the default.
            EXPECT_EQ(asset->GetVersion(), 1u) << "nothing of the last build is left";
        }
    }

    TEST_F(MaterialTypeAssetTest, SrgLayoutsComeFromTheFirstShaderThatDeclaresThem)
    {
        const Asset<ShaderAsset> plain = MaterialShader("plain.shader", {});
        const SrgLayoutPtr materialSrg = Srg("MaterialSrg", 2, "m_a");
        const Asset<ShaderAsset> material = MaterialShader("a.shader", { materialSrg, Srg("ObjectSrg", 1, "m_a") });
        // This is a separate layout object with the same name, slot and input as the one in
        // a.shader. Equal contents are enough to agree, so adding it is no clash.
        const Asset<ShaderAsset> materialAgain = MaterialShader("a2.shader", { Srg("MaterialSrg", 2, "m_a") });
        const Asset<ShaderAsset> otherObject = MaterialShader("ob.shader", { Srg("ObjectSrg", 1, "m_b") });
        MaterialTypeAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        creator.AddShader(plain);
        // The plain shader brings no material SRG, so the creator has no layout to offer yet.
        EXPECT_EQ(creator.GetMaterialShaderResourceGroupLayout(), nullptr);
        creator.AddShader(material);
        creator.AddShader(materialAgain, {}, {}, DrawItemType::Raster, VQ::Name("p"));
        // The object layout of this shader differs from the one in a.shader. It is accepted
        // because that one was added under the default type, Raster, and this one under Dispatch.
        creator.AddShader(otherObject, {}, {}, DrawItemType::Dispatch);
        ASSERT_NE(creator.GetMaterialShaderResourceGroupLayout(), nullptr);
        EXPECT_EQ(creator.GetMaterialShaderResourceGroupLayout()->GetHash(), materialSrg->GetHash());
        Asset<MaterialTypeAsset> asset;
        ASSERT_TRUE(creator.End(asset)) << ::testing::PrintToString(m_trace.Errors());
        // The first shader added was plain, but the source recorded is the first one that declares
        // the group. The later a2.shader does not replace it.
        EXPECT_EQ(asset->GetShaderAssetForMaterialSrg().GetId(), material.GetId());
        EXPECT_EQ(asset->GetShaderAssetForObjectSrg(DrawItemType::Raster).GetId(), material.GetId());
        EXPECT_EQ(asset->GetShaderAssetForObjectSrg(DrawItemType::Dispatch).GetId(), otherObject.GetId());
        // No shader was added for ray tracing. The query then gives an empty id, and the matching
        // layout query gives null.
        EXPECT_EQ(asset->GetShaderAssetForObjectSrg(DrawItemType::RayTracing).GetId(), VQ::Data::AssetId());
        EXPECT_NE(asset->GetMaterialSrgLayout(), nullptr);
        EXPECT_EQ(asset->GetObjectSrgLayout(DrawItemType::RayTracing), nullptr);
        EXPECT_NE(asset->GetObjectSrgLayout(DrawItemType::Dispatch), nullptr);
    }

    // Begun again before its End, the creator refuses the second Begin: the build going on keeps its shader and the
    // material SRG layout it cached from it. Begun again after a failed build, it starts a new type, and the new build
    // takes the layout of its own shaders.
    TEST_F(MaterialTypeAssetTest, BegunAgainTheCreatorKeepsABuildGoingOnAndStartsAfterAFailedOne)
    {
        const SrgLayoutPtr firstSrg = Srg("MaterialSrg", 2, "m_a");
        const SrgLayoutPtr secondSrg = Srg("MaterialSrg", 2, "m_b");
        // The checks below tell the two builds apart by these hashes, so the test means nothing
        // unless they differ.
        ASSERT_NE(firstSrg->GetHash(), secondSrg->GetHash());
        const Asset<ShaderAsset> first = MaterialShader("first.shader", { firstSrg });
        const Asset<ShaderAsset> second = MaterialShader("second.shader", { secondSrg });
        MaterialTypeAssetCreator creator;
        const VQ::Data::AssetId firstId(VQ::Uuid::CreateRandom(), 0);
        creator.Begin(firstId);
        creator.AddShader(first);
        ASSERT_NE(creator.GetMaterialShaderResourceGroupLayout(), nullptr);

        m_trace.Clear();
        // The random id passed here is thrown away with the refused call. The build goes on under
        // firstId, which the finished asset confirms.
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        EXPECT_EQ(m_trace.Asserts(), Calls{ "Begin() was already called" });
        ASSERT_NE(creator.GetMaterialShaderResourceGroupLayout(), nullptr);
        EXPECT_EQ(creator.GetMaterialShaderResourceGroupLayout()->GetHash(), firstSrg->GetHash());
        Asset<MaterialTypeAsset> asset;
        ASSERT_TRUE(creator.End(asset)) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(asset.GetId(), firstId);
        EXPECT_EQ(asset->GetShaderAssetForMaterialSrg().GetId(), first.GetId());

        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        creator.AddShader(first);
        // An error puts the build in the failed state without an End, so the creator still holds
        // its unfinished asset when Begin is called again.
        creator.ReportError("%s", "failed");
        m_trace.Clear();
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        // Two asserts are raised, one for the build that was not ended and one for the asset still
        // held, but this time Begin goes on and starts a new type. In the refused call above only
        // the first assert appeared.
        EXPECT_EQ(m_trace.Asserts(), (Calls{ "Begin() was already called", "Asset should be null at Begin()" }));
        creator.AddShader(second);
        ASSERT_NE(creator.GetMaterialShaderResourceGroupLayout(), nullptr);
        // The cached layout has to be dropped at Begin. If firstSrg were still cached,
        // second.shader would be compared with a layout of another build.
        EXPECT_EQ(creator.GetMaterialShaderResourceGroupLayout()->GetHash(), secondSrg->GetHash());
        ASSERT_TRUE(creator.End(asset)) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(asset->GetShaderAssetForMaterialSrg().GetId(), second.GetId());
    }

    TEST_F(MaterialTypeAssetTest, GeneratedTagsAreDistinctAndOptionClaimsReachEveryShader)
    {
        const Asset<ShaderAsset> shader = MaterialShader("plain.shader", {});
        MaterialTypeAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        // Without a tag the creator makes one up. The same shader is added twice, so a tag taken
        // from the shader alone would collide.
        creator.AddShader(shader);
        creator.AddShader(shader);
        creator.AddShader(shader, {}, VQ::Name("p"), DrawItemType::Raster, VQ::Name("pipe"));
        // The claim is made once and reaches the shaders added so far that declare the option, in
        // the general collection and in the pipeline. That is why it comes after the AddShader
        // calls.
        creator.ClaimShaderOptionOwnership(VQ::Name("o_b"));
        // An option that no shader declares gives a warning and not an error, so End below still
        // succeeds.
        creator.ClaimShaderOptionOwnership(VQ::Name("o_missing"));
        EXPECT_EQ(creator.GetWarningCount(), 1);
        EXPECT_EQ(m_trace.Warnings(), Calls{ "MaterialTypeAsset: Option 'o_missing' was not found in any of the MaterialType's shaders." });
        Asset<MaterialTypeAsset> asset;
        ASSERT_TRUE(creator.End(asset));
        const ShaderCollection& general = asset->GetGeneralShaderCollection();
        ASSERT_EQ(general.size(), 2u);
        EXPECT_NE(general[0].GetShaderTag(), general[1].GetShaderTag());
        EXPECT_FALSE(general[0].GetShaderTag().IsEmpty());
        // The same shader backs all three items, so each of them must own o_b and none may own
        // o_a.
        for (const ShaderCollection::Item* item : { &general[0], &general[1], &asset->GetMaterialPipelinePayloads().at(VQ::Name("pipe")).m_shaderCollection[0] })
        {
            EXPECT_TRUE(item->MaterialOwnsShaderOption(VQ::Name("o_b")));
            EXPECT_FALSE(item->MaterialOwnsShaderOption(VQ::Name("o_a")));
        }

        MaterialTypeAssetCreator strict;
        // Set before Begin, the switch still holds for the build that follows. The claim that was
        // a mere warning above now makes End fail.
        strict.SetWarningsAsErrors(true);
        strict.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        strict.AddShader(shader);
        strict.ClaimShaderOptionOwnership(VQ::Name("o_missing"));
        Asset<MaterialTypeAsset> refused;
        EXPECT_FALSE(strict.End(refused));
        EXPECT_EQ(refused.Get(), nullptr);
    }

    TEST_F(MaterialTypeAssetTest, TheParameterLayoutHoldsTheHeaderAndFunctorParametersAndConnectsThem)
    {
        const Asset<ShaderAsset> plain = MaterialShader("plain.shader", {});
        MaterialTypeAssetCreator bare;
        bare.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        bare.AddShader(plain);
        // No functor and no connected property is present, so the layout holds nothing but the
        // parameters the creator adds by itself.
        MaterialShaderParameterLayout layout = bare.CreateMaterialShaderParameterLayout();
        std::vector<std::string> names;
        for (const MaterialShaderParameterDescriptor& descriptor : layout.GetDescriptors())
        {
            // The layout's own closing padding is a pseudo-parameter too.
            EXPECT_TRUE(descriptor.m_isPseudoparam) << descriptor.m_name.c_str();
            // The names are copied out as strings because the layout itself is moved into the
            // creator further down.
            names.push_back(descriptor.m_name.c_str());
        }
        // At least two parameters are required, not exactly two, since padding can follow the
        // header. The next check then looks at the first two in order.
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2), (std::vector<std::string>{ "m_materialType", "m_materialInstance" }));
        // Pseudo-parameters need no material SRG.
        bare.SetMaterialShaderParameterLayout(std::move(layout));
        // This succeeds with no material SRG, unlike the functor case in
        // BuildStepsThatFailStopTheBuild, because there is no real parameter to connect.
        bare.UpdateShaderParameterConnections();
        Asset<MaterialTypeAsset> asset;
        EXPECT_TRUE(bare.End(asset)) << ::testing::PrintToString(m_trace.Errors());

        const Asset<ShaderAsset> material = MaterialShader("a.shader", { Srg("MaterialSrg", 2, "m_a") });
        for (bool connects : { true, false })
        {
            m_trace.Clear();
            VQStd::intrusive_ptr<ParameterFunctor> functor(new ParameterFunctor(connects));
            MaterialTypeAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.AddShader(material);
            // The second pointer shares the count stored in the functor, so the local one stays
            // valid and its m_foundParameter can be read after the pass.
            creator.AddMaterialFunctor(VQStd::intrusive_ptr<MaterialFunctor>(functor.get()));
            // Creating the layout after the functor is added brings m_scaled into it, and setting
            // it before the connections are updated gives the functor a layout to search.
            creator.SetMaterialShaderParameterLayout(creator.CreateMaterialShaderParameterLayout());
            EXPECT_TRUE(creator.GetMaterialShaderParameterLayout().GetParameterIndex("m_scaled").IsValid());
            creator.UpdateShaderParameterConnections();
            // Holds in both rounds: the functor was called and found its parameter even when it
            // then refuses the connection.
            EXPECT_TRUE(functor->m_foundParameter);
            Asset<MaterialTypeAsset> built;
            // A single functor that refuses its connections is enough to make End fail.
            EXPECT_EQ(creator.End(built), connects) << ::testing::PrintToString(m_trace.Errors());
            if (!connects)
            {
                // Only the first error is compared, as End adds its own closing message after it.
                EXPECT_EQ(m_trace.Errors().front(), "MaterialTypeAsset: Failed to connect all shader parameters of Material Functor");
            }
            else
            {
                ASSERT_EQ(built->GetMaterialFunctors().size(), 1u);
                // The built type holds the very functor that was added, not a copy.
                EXPECT_EQ(built->GetMaterialFunctors()[0].get(), functor.get());
            }
        }
    }

    TEST_F(MaterialTypeAssetTest, ALoadedAssetFinishesOnTheInitTickAndFollowsShaderReloads)
    {
        const Asset<ShaderAsset> shader = MaterialShader("plain.shader", {});
        VQStd::intrusive_ptr<ParameterFunctor> functor(new ParameterFunctor());
        MaterialTypeAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        ShaderOptionGroup start(m_options);
        // Setting o_a to 1 and leaving o_b unset gives a variant id that can be told from the
        // default one later.
        ASSERT_TRUE(start.SetValue(VQ::Name("o_a"), ShaderOptionValue(1)));
        creator.AddShader(shader, start.GetShaderVariantId(), VQ::Name("forward"));
        creator.AddShader(shader, {}, VQ::Name("depth"), DrawItemType::Raster, VQ::Name("pipe"));
        // The functor is given to the pipeline, so it has to be found in the payload of that
        // pipeline after loading and not among the general functors.
        creator.AddMaterialFunctor(VQStd::intrusive_ptr<MaterialFunctor>(functor.get()), VQ::Name("pipe"));
        creator.SetVersion(2);
        creator.AddUvName(VQ::RHI::ShaderSemantic(VQ::Name("UV"), 1), VQ::Name("Unwrapped"));
        Asset<MaterialTypeAsset> built;
        ASSERT_TRUE(creator.End(built)) << ::testing::PrintToString(m_trace.Errors());

        // Saving and loading both go through the handler registered for the material type, so the
        // test takes the same path as real products.
        VQ::Data::AssetHandler& handler = *VQ::Data::AssetManager::Instance().GetHandler(MaterialTypeAsset::RTTI_Type());
        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(handler.SaveAssetData(Asset<VQ::Data::AssetData>(built.Get(), VQ::Data::AssetLoadBehavior::Default), &out))
            << ::testing::PrintToString(m_trace.Errors());

        // The handler fills an asset object that already exists, so an empty one is made for it.
        Asset<VQ::Data::AssetData> loaded(new MaterialTypeAsset(), VQ::Data::AssetLoadBehavior::Default);
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(bytes);
        ASSERT_EQ(handler.LoadAssetData(loaded, stream, {}), VQ::Data::AssetHandler::LoadResult::LoadComplete);
        auto& asset = *static_cast<MaterialTypeAsset*>(loaded.GetData());
        EXPECT_EQ(asset.GetVersion(), 2u);
        ASSERT_EQ(asset.GetUvNameMap().size(), 1u);
        EXPECT_EQ(asset.GetUvNameMap()[0].m_uvName, VQ::Name("Unwrapped"));
        ASSERT_EQ(asset.GetMaterialPipelinePayloads().at(VQ::Name("pipe")).m_materialFunctors.size(), 1u);
        // The functor was written through a base pointer. The cast shows that it came back as a
        // ParameterFunctor.
        EXPECT_NE(VQ::RttiCast<ParameterFunctor>(asset.GetMaterialPipelinePayloads().at(VQ::Name("pipe")).m_materialFunctors[0].get()), nullptr);
        // Loading ends with the asset connected to this bus, since part of its set-up waits for
        // PostLoadInit.
        EXPECT_TRUE(asset.AssetInitBus::Handler::BusIsConnected());

        AssetInitBus::Broadcast(&AssetInitEvents::PostLoadInit);
        // The asset leaves the bus once its set-up is done, so a later broadcast does not reach it
        // again.
        EXPECT_FALSE(asset.AssetInitBus::Handler::BusIsConnected());
        // Initialization can be run again on an asset that is already set up and still succeeds.
        EXPECT_TRUE(asset.InitializeNonSerializedData());
        // The variant chosen with o_a set to 1 has survived saving, loading and the late set-up.
        EXPECT_EQ(asset.GetGeneralShaderCollection()[VQ::Name("forward")].GetShaderVariantId(), start.GetShaderVariantId());

        // A reload of another asset changes nothing; one of the shader hands every item the new data.
        ShaderCollection::Item& general = const_cast<ShaderCollection&>(asset.GetGeneralShaderCollection())[0];
        // Changing o_b on the loaded item moves its variant id away from the stored one, which
        // makes it visible below whether a reload touched the item.
        ASSERT_TRUE(general.GetShaderOptions()->SetValue(VQ::Name("o_b"), ShaderOptionValue(1)));
        const ShaderVariantId changed = general.GetShaderVariantId();
        const Asset<ShaderAsset> unrelated = MaterialShader("other.shader", {});
        // The handler is called directly with a shader this type does not use. The id does not
        // match any item, so the change to o_b stays.
        asset.OnAssetReloaded(Asset<VQ::Data::AssetData>(unrelated.Get(), VQ::Data::AssetLoadBehavior::Default));
        EXPECT_EQ(general.GetShaderVariantId(), changed);
        asset.OnAssetReloaded(Asset<VQ::Data::AssetData>(shader.Get(), VQ::Data::AssetLoadBehavior::Default));
        // Taking the reloaded shader sets the options up again from the stored variant id, so o_a
        // is 1 as saved and the change to o_b is gone.
        EXPECT_EQ(general.GetShaderVariantId(), start.GetShaderVariantId());
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(MaterialTypeAssetTest, ProductsThatCannotBeReadAreRefusedAndNeverWaitForTheInitTick)
    {
        const Asset<ShaderAsset> shader = MaterialShader("plain.shader", {});
        MaterialTypeAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        creator.AddShader(shader, {}, VQ::Name("forward"));
        Asset<MaterialTypeAsset> built;
        ASSERT_TRUE(creator.End(built));
        VQ::Data::AssetHandler& handler = *VQ::Data::AssetManager::Instance().GetHandler(MaterialTypeAsset::RTTI_Type());
        VQStd::vector<VQ::u8> good;
        VQ::IO::ByteContainerStream out(&good);
        ASSERT_TRUE(handler.SaveAssetData(Asset<VQ::Data::AssetData>(built.Get(), VQ::Data::AssetLoadBehavior::Default), &out));

        const std::string text(good.begin(), good.end());
        // Swaps one character of a type id for another, so the length of the text and its
        // structure stay the same and just the id is wrong. The id has to be present in the saved
        // text: with npos as position, replace would throw.
        const std::string wrongType = std::string(text).replace(text.find("{CD7803AB"), 9, "{DD7803AB");
        // The four inputs are an empty stream, text of another kind, a product cut off in the
        // middle, and a complete product with an unknown type id.
        for (const std::string& bytes : { std::string(), std::string("not an object stream"), text.substr(0, text.size() / 2), wrongType })
        {
            Asset<VQ::Data::AssetData> loaded(new MaterialTypeAsset(), VQ::Data::AssetLoadBehavior::Default);
            auto stream = std::make_shared<VQ::Data::AssetDataStream>();
            stream->Open(VQStd::vector<VQ::u8>(bytes.begin(), bytes.end()));
            EXPECT_EQ(handler.LoadAssetData(loaded, stream, {}), VQ::Data::AssetHandler::LoadResult::Error) << bytes.size();
            // An asset that failed to load must not be connected, otherwise the next PostLoadInit
            // would try to finish an object that was not fully read.
            EXPECT_FALSE(static_cast<MaterialTypeAsset*>(loaded.GetData())->AssetInitBus::Handler::BusIsConnected());
        }
    }

    //! A begun creator over general shaders "a" (options o_a, o_b) and "b" (none), and pipeline "pipe" with shader "c" (o_b).
    class MaterialTypePropertyTest : public MaterialTypeAssetTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up comes first because m_options, used for the first shader, is made
            // there.
            MaterialTypeAssetTest::SetUp();
            m_withOptions = MaterialShader("a.shader", {});
            // The layout has an option, but neither o_a nor o_b, so connections to those must pass
            // this shader by.
            m_withoutOptions = MaterialShader("b.shader", {}, Layout({ Bool("o_other", 0, 0) }));
            // o_b is the second option here as it is in m_options, so both connections made to it
            // report option index 1.
            m_pipelineShader = MaterialShader("c.shader", {}, Layout({ Bool("o_x", 0, 0), Bool("o_b", 1, 1) }));
            // Emplacing destroys any creator already held, so the tests that call SetUp again get
            // one without history.
            m_creator.emplace();
            m_creator->Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            // The order of adding fixes the container indices the tests expect: a is 0 and b is 1
            // among the general shaders, while c is 0 in its own pipeline.
            m_creator->AddShader(m_withOptions, {}, VQ::Name("a"));
            m_creator->AddShader(m_withoutOptions, {}, VQ::Name("b"));
            m_creator->AddShader(m_pipelineShader, {}, VQ::Name("c"), DrawItemType::Raster, VQ::Name("pipe"));
            m_trace.Clear();
        }
        void TearDown() override
        {
            // The creator goes first, as it refers to the shaders, then the shaders themselves,
            // and the base fixture last. Tests that restart in a loop call this and then SetUp,
            // which leaves one final TearDown for the framework.
            m_creator.reset();
            m_withOptions.Reset();
            m_withoutOptions.Reset();
            m_pipelineShader.Reset();
            MaterialTypeAssetTest::TearDown();
        }

        // Looks in the layout of the build in progress, so the tests call it before End. The
        // reference points into that layout, or to an empty static descriptor when the property is
        // missing, so a failed lookup is reported once and the caller can still read the result.
        const MaterialPropertyDescriptor& Property(const char* name, const VQ::Name& pipeline = VQ::Name()) const
        {
            const MaterialPropertiesLayout* layout = m_creator->GetMaterialPropertiesLayout(pipeline);
            const MaterialPropertyDescriptor* descriptor = layout ? layout->GetPropertyDescriptor(layout->FindPropertyIndex(VQ::Name(name))) : nullptr;
            static const MaterialPropertyDescriptor s_none;
            EXPECT_NE(descriptor, nullptr) << name;
            return descriptor ? *descriptor : s_none;
        }

        // Opens and closes the property in one go, so another one can be begun straight after it.
        void Declare(const char* name, MaterialPropertyDataType type, const VQ::Name& pipeline = VQ::Name())
        {
            m_creator->BeginMaterialProperty(VQ::Name(name), type, pipeline);
            m_creator->EndMaterialProperty();
        }

        Asset<ShaderAsset> m_withOptions;
        Asset<ShaderAsset> m_withoutOptions;
        Asset<ShaderAsset> m_pipelineShader;
        // Held as an optional so that it can be made in SetUp, destroyed in TearDown before the
        // names it uses, and made again within one test.
        std::optional<MaterialTypeAssetCreator> m_creator;
    };

    TEST_F(MaterialTypePropertyTest, NewPropertiesTakeTheDefaultOfTheirType)
    {
        // The row number is also the index of the property in the layout. Vectors start at zero,
        // but a colour starts as opaque white, and a sampler as linear filtering with wrapping.
        // The row for Enum is at position 9, which the checks at the end use.
        const std::vector<std::pair<MaterialPropertyDataType, MaterialPropertyValue>> cases = {
            { MaterialPropertyDataType::Bool, MaterialPropertyValue(false) },
            { MaterialPropertyDataType::Int, MaterialPropertyValue(int32_t(0)) },
            { MaterialPropertyDataType::UInt, MaterialPropertyValue(uint32_t(0)) },
            { MaterialPropertyDataType::Float, MaterialPropertyValue(0.0f) },
            { MaterialPropertyDataType::Vector2, MaterialPropertyValue(VQ::Vector2(0.0f, 0.0f)) },
            { MaterialPropertyDataType::Vector3, MaterialPropertyValue(VQ::Vector3(0.0f, 0.0f, 0.0f)) },
            { MaterialPropertyDataType::Vector4, MaterialPropertyValue(VQ::Vector4(0.0f, 0.0f, 0.0f, 0.0f)) },
            { MaterialPropertyDataType::Color, MaterialPropertyValue(VQ::Color(1.0f, 1.0f, 1.0f, 1.0f)) },
            { MaterialPropertyDataType::Image, MaterialPropertyValue(Asset<ImageAsset>()) },
            { MaterialPropertyDataType::Enum, MaterialPropertyValue(uint32_t(0)) },
            { MaterialPropertyDataType::SamplerState,
                MaterialPropertyValue(VQ::RHI::SamplerState::Create(VQ::RHI::FilterMode::Linear, VQ::RHI::FilterMode::Linear, VQ::RHI::AddressMode::Wrap)) },
        };
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            m_creator->BeginMaterialProperty(VQ::Name(("p" + std::to_string(i)).c_str()), cases[i].first);
            if (cases[i].first == MaterialPropertyDataType::Enum)
            {
                // Names can be set only while the enum property is open, and they take their
                // values from their order: Low is 0 and High is 1.
                m_creator->SetMaterialPropertyEnumNames({ "Low", "High" });
            }
            m_creator->EndMaterialProperty();
        }
        Asset<MaterialTypeAsset> asset;
        ASSERT_TRUE(m_creator->End(asset)) << ::testing::PrintToString(m_trace.Errors());
        ASSERT_EQ(asset->GetDefaultPropertyValues().size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            // The default values run parallel to the layout, so property i has its default in slot
            // i.
            EXPECT_EQ(asset->GetDefaultPropertyValues()[i], cases[i].second) << ToString(cases[i].first);
            EXPECT_EQ(asset->GetMaterialPropertiesLayout()->GetPropertyDescriptor(MaterialPropertyIndex(i))->GetDataType(), cases[i].first);
        }
        // Index 9 is the Enum row, named p9. A row inserted before it would move it.
        const MaterialPropertyDescriptor* enumProperty = asset->GetMaterialPropertiesLayout()->GetPropertyDescriptor(MaterialPropertyIndex(9));
        EXPECT_EQ(enumProperty->GetEnumValue(VQ::Name("Low")), 0u);
        EXPECT_EQ(enumProperty->GetEnumValue(VQ::Name("High")), 1u);
    }

    TEST_F(MaterialTypePropertyTest, EachLayoutHoldsAtMost512Properties)
    {
        // The limit holds for each layout by itself: 512 general properties and 512 in the
        // pipeline are all accepted.
        for (const VQ::Name& pipeline : { VQ::Name(), VQ::Name("pipe") })
        {
            for (int i = 0; i < 512; ++i)
            {
                Declare(("p" + std::to_string(i)).c_str(), MaterialPropertyDataType::Float, pipeline);
            }
            EXPECT_EQ(m_creator->GetErrorCount(), 0);
            EXPECT_EQ(m_creator->GetMaterialPropertiesLayout(pipeline)->GetPropertyCount(), 512u);
        }
        // With p0 to p511 in place this is number 513 in the pipeline layout. It is refused, and
        // the layout keeps its 512.
        Declare("p512", MaterialPropertyDataType::Float, VQ::Name("pipe"));
        EXPECT_EQ(m_trace.Errors(), Calls{ "MaterialTypeAsset: Too many material propertyValues. Max is 512." });
        EXPECT_EQ(m_creator->GetMaterialPropertiesLayout(VQ::Name("pipe"))->GetPropertyCount(), 512u);
    }

    TEST_F(MaterialTypePropertyTest, NamesAreUniquePerLayout)
    {
        Declare("roughness", MaterialPropertyDataType::Float);
        // The general layout already has this name, but the pipeline has its own layout, so it is
        // free there.
        Declare("roughness", MaterialPropertyDataType::Float, VQ::Name("pipe"));
        EXPECT_EQ(m_creator->GetErrorCount(), 0);
        // Asking for a pipeline that was not added gives null and reports no error, so the exact
        // comparison below still holds.
        EXPECT_EQ(m_creator->GetMaterialPropertiesLayout(VQ::Name("other")), nullptr);
        // The duplicate is reported as soon as the property is begun, without waiting for
        // EndMaterialProperty.
        m_creator->BeginMaterialProperty(VQ::Name("roughness"), MaterialPropertyDataType::Float);
        EXPECT_EQ(m_trace.Errors(), Calls{ "MaterialTypeAsset: Material property 'roughness': A property with this ID already exists." });
    }

    TEST_F(MaterialTypePropertyTest, OptionConnectionsReachEveryDeclaringShaderOfTheirScope)
    {
        m_creator->BeginMaterialProperty(VQ::Name("useB"), MaterialPropertyDataType::Bool);
        // A general property reaches out over the whole type. Shaders a and c declare o_b and b
        // does not, so this one call makes two connections.
        m_creator->ConnectMaterialPropertyToShaderOptions(VQ::Name("o_b"));
        m_creator->EndMaterialProperty();
        m_creator->BeginMaterialProperty(VQ::Name("useX"), MaterialPropertyDataType::UInt, VQ::Name("pipe"));
        m_creator->ConnectMaterialPropertyToShaderOptions(VQ::Name("o_x"));
        // A pipeline property reaches only the shaders of its own pipeline. Shader a declares o_a
        // but is a general one, so nothing matches. That is a warning, the connection is left out,
        // and the build can still finish.
        m_creator->ConnectMaterialPropertyToShaderOptions(VQ::Name("o_a"));
        m_creator->EndMaterialProperty();
        EXPECT_EQ(m_trace.Warnings(), Calls{ "MaterialTypeAsset: Material property 'useX': Material contains no shaders with option 'o_a'." });

        const auto& main = Property("useB").GetOutputConnections();
        ASSERT_EQ(main.size(), 2u);
        EXPECT_EQ(main[0].m_type, MaterialPropertyOutputType::ShaderOption);
        EXPECT_EQ(main[0].m_materialPipelineName, VQ::Name());
        // The container index is the place of the shader in its collection and the item index the
        // place of the option in the layout of that shader. For o_b in shader a they are 0 and 1.
        EXPECT_EQ(main[0].m_containerIndex.GetIndex(), 0u);
        EXPECT_EQ(main[0].m_itemIndex.GetIndex(), 1u);
        EXPECT_EQ(main[1].m_materialPipelineName, VQ::Name("pipe"));
        // The container index starts again in each collection: shader c is the third one added,
        // but the first in pipe.
        EXPECT_EQ(main[1].m_containerIndex.GetIndex(), 0u);
        EXPECT_EQ(main[1].m_itemIndex.GetIndex(), 1u);
        const auto& internal = Property("useX", VQ::Name("pipe")).GetOutputConnections();
        // Just the connection to o_x was made. The one to o_a ended in the warning above.
        ASSERT_EQ(internal.size(), 1u);
        EXPECT_EQ(internal[0].m_itemIndex.GetIndex(), 0u);

        Asset<MaterialTypeAsset> asset;
        ASSERT_TRUE(m_creator->End(asset));
        const ShaderCollection& general = asset->GetGeneralShaderCollection();
        // Connecting a property to an option also makes the material own that option, in each
        // shader the connection reached.
        EXPECT_TRUE(general[VQ::Name("a")].MaterialOwnsShaderOption(VQ::Name("o_b")));
        // No property was connected to o_other, so it is left unowned.
        EXPECT_FALSE(general[VQ::Name("b")].MaterialOwnsShaderOption(VQ::Name("o_other")));
        const ShaderCollection& pipeline = asset->GetMaterialPipelinePayloads().at(VQ::Name("pipe")).m_shaderCollection;
        EXPECT_TRUE(pipeline[VQ::Name("c")].MaterialOwnsShaderOption(VQ::Name("o_b")));
        EXPECT_TRUE(pipeline[VQ::Name("c")].MaterialOwnsShaderOption(VQ::Name("o_x")));
    }

    TEST_F(MaterialTypePropertyTest, ConnectionsThatDoNotFitTheirPropertyAreErrors)
    {
        using Step = std::function<void(MaterialTypeAssetCreator&)>;
        // Each step runs on the begun creator of the fixture and must report exactly one error.
        // The message is listed without the prefix that the comparison puts in front.
        const std::vector<std::pair<Step, std::string>> cases = {
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("f"), MaterialPropertyDataType::Float); c.ConnectMaterialPropertyToShaderOptions(VQ::Name("o_a")); },
                "Material property 'f': This property cannot be mapped to a shader option." },
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("f"), MaterialPropertyDataType::Float); c.ConnectMaterialPropertyToShaderEnabled(VQ::Name("a")); },
                "Material property 'f': Only a bool property can be mapped to a shader enable flag." },
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("e"), MaterialPropertyDataType::Bool, VQ::Name("pipe")); c.ConnectMaterialPropertyToShaderEnabled(VQ::Name("a")); },
                "Material property 'e': Material contains no shaders with tag 'a'." },
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("i"), MaterialPropertyDataType::Float, VQ::Name("pipe")); c.ConnectMaterialPropertyToShaderParameter(VQ::Name("m_i")); },
                "Material property 'i': Connection type 'ShaderInput' is not supported by internal material pipeline properties." },
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("i"), MaterialPropertyDataType::Float, VQ::Name("pipe")); c.ConnectMaterialPropertyToInternalProperty(VQ::Name("x")); },
                "Material property 'i': Internal properties cannot be connected to other internal properties." },
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("m"), MaterialPropertyDataType::Float); c.ConnectMaterialPropertyToInternalProperty(VQ::Name("x")); },
                "Material property 'm': Material contains no internal property 'x'." },
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("u"), MaterialPropertyDataType::UInt); c.SetMaterialPropertyEnumNames({ "A" }); },
                "Material property 'u' is not an enum but tries to store enum names." },
            { [](MaterialTypeAssetCreator& c) { c.ConnectMaterialPropertyToShaderParameter(VQ::Name("m_i")); }, "BeginMaterialProperty() must be called first." },
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("v"), MaterialPropertyDataType::Invalid); }, "Material property 'v': Data type is invalid." },
            { [](MaterialTypeAssetCreator& c) { c.BeginMaterialProperty(VQ::Name("o"), MaterialPropertyDataType::Bool); c.CreateMaterialShaderParameterLayout(); },
                "EndMaterialProperty() must be called first." },
        };
        for (const auto& [step, message] : cases)
        {
            // One error stops a build, so each case needs a creator of its own. A full restart
            // also clears the trace.
            TearDown();
            SetUp();
            step(*m_creator);
            EXPECT_EQ(m_trace.Errors(), Calls{ "MaterialTypeAsset: " + message });
            Asset<MaterialTypeAsset> asset;
            // Nearly every step leaves the build with a property still open, but the error already
            // reported is enough for End to fail.
            EXPECT_FALSE(m_creator->End(asset)) << message;
        }
    }

    TEST_F(MaterialTypePropertyTest, EnableFlagsAndInternalPropertiesConnectWithinTheirScope)
    {
        Declare("depthBias", MaterialPropertyDataType::Float, VQ::Name("pipe"));
        // It is the second property declared in the pipeline, so its index there is 1, the value
        // expected of the internal connection below.
        Declare("castShadows", MaterialPropertyDataType::Bool, VQ::Name("pipe"));
        m_creator->BeginMaterialProperty(VQ::Name("shadowsOn"), MaterialPropertyDataType::Bool, VQ::Name("pipe"));
        m_creator->ConnectMaterialPropertyToShaderEnabled(VQ::Name("c"));
        m_creator->EndMaterialProperty();
        // A general property may have the same name as an internal one. Connecting to castShadows
        // means the property in the pipeline layout and not this one.
        m_creator->BeginMaterialProperty(VQ::Name("castShadows"), MaterialPropertyDataType::Bool);
        // Tags are looked up in the scope of the property: b is a general shader, while the
        // pipeline property above could name c.
        m_creator->ConnectMaterialPropertyToShaderEnabled(VQ::Name("b"));
        m_creator->ConnectMaterialPropertyToInternalProperty(VQ::Name("castShadows"));
        m_creator->EndMaterialProperty();
        EXPECT_EQ(m_trace.Errors(), Calls{});

        const auto& enabled = Property("shadowsOn", VQ::Name("pipe")).GetOutputConnections();
        ASSERT_EQ(enabled.size(), 1u);
        EXPECT_EQ(enabled[0].m_type, MaterialPropertyOutputType::ShaderEnabled);
        EXPECT_EQ(enabled[0].m_materialPipelineName, VQ::Name("pipe"));
        EXPECT_EQ(enabled[0].m_containerIndex.GetIndex(), 0u);
        const auto& main = Property("castShadows").GetOutputConnections();
        // The connections stand in the order of the calls, the enable flag first and the internal
        // property after it.
        ASSERT_EQ(main.size(), 2u);
        EXPECT_EQ(main[0].m_type, MaterialPropertyOutputType::ShaderEnabled);
        EXPECT_EQ(main[0].m_containerIndex.GetIndex(), 1u);
        EXPECT_EQ(main[1].m_type, MaterialPropertyOutputType::InternalProperty);
        EXPECT_EQ(main[1].m_materialPipelineName, VQ::Name("pipe"));
        EXPECT_EQ(main[1].m_itemIndex.GetIndex(), 1u);

        m_creator->BeginMaterialProperty(VQ::Name("bias"), MaterialPropertyDataType::Int);
        // An Int cannot drive the Float depthBias, and no conversion is tried. The connection is
        // an error even though the internal property exists.
        m_creator->ConnectMaterialPropertyToInternalProperty(VQ::Name("depthBias"));
        EXPECT_EQ(m_trace.Errors(),
            Calls{ "MaterialTypeAsset: Material property 'bias': Cannot connect to internal property 'depthBias' because the data types do not match." });
    }

    TEST_F(MaterialTypePropertyTest, DefaultValuesAreCheckedAgainstTheirProperty)
    {
        {
            // The asset and the image reference of this part live in their own block, so they are
            // gone before the loop below tears the fixture down.
            Declare("albedo", MaterialPropertyDataType::Image);
            Declare("scale", MaterialPropertyDataType::Float, VQ::Name("pipe"));
            // A reference with just an id and a type stands for an image that is not loaded. It
            // can serve as a default value without any image data.
            Asset<StreamingImageAsset> streaming;
            streaming.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 1000);
            streaming.SetType(VQ::VqTypeInfo<StreamingImageAsset>::Uuid());
            m_creator->SetPropertyValue(VQ::Name("albedo"), streaming);
            m_creator->SetPropertyValue(VQ::Name("scale"), MaterialPropertyValue(2.0f), VQ::Name("pipe"));
            // A value for an unknown property is left out with a warning, so the build still
            // succeeds.
            m_creator->SetPropertyValue(VQ::Name("missing"), MaterialPropertyValue(1.0f));
            EXPECT_EQ(m_trace.Warnings(), Calls{ "MaterialTypeAsset: Material property 'missing' not found" });
            EXPECT_EQ(m_trace.Errors(), Calls{});

            Asset<MaterialTypeAsset> asset;
            ASSERT_TRUE(m_creator->End(asset)) << ::testing::PrintToString(m_trace.Errors());
            const MaterialPropertyValue& albedo = asset->GetDefaultPropertyValues()[0];
            // The property is declared as a general image and the value given as a streaming
            // image. It is stored as the general image reference with the id unchanged.
            ASSERT_TRUE(albedo.Is<Asset<ImageAsset>>());
            EXPECT_EQ(albedo.GetValue<Asset<ImageAsset>>().GetId(), streaming.GetId());
            EXPECT_EQ(asset->GetMaterialPipelinePayloads().at(VQ::Name("pipe")).m_defaultPropertyValues[0], MaterialPropertyValue(2.0f));
        }
        // Each case starts afresh, so nothing that holds a name may outlive the fixture: the pipeline is named by text.
        for (const auto& [pipeline, expected] : std::vector<std::pair<const char*, std::string>>{
                 { "nowhere", "MaterialTypeAsset: There is no material pipeline named 'nowhere'" },
                 { "", "MaterialTypeAsset: Material property 'albedo': Type mismatch. Expected " } })
        {
            TearDown();
            SetUp();
            Declare("albedo", MaterialPropertyDataType::Image);
            // Each round is wrong in one way that must be reported: the pipeline cannot be found
            // in the first, and a bool does not fit an image property in the second.
            m_creator->SetPropertyValue(VQ::Name("albedo"), MaterialPropertyValue(true), VQ::Name(pipeline));
            ASSERT_EQ(m_trace.Errors().size(), 1u) << expected;
            // A result of 0 from rfind with start position 0 means that the message begins with
            // the expected text. The part after "Expected " is left open.
            EXPECT_EQ(m_trace.Errors()[0].rfind(expected, 0), 0u) << m_trace.Errors()[0];
        }
    }

    TEST_F(MaterialTypePropertyTest, ShaderInputConnectionsResolveToTheirParameter)
    {
        // The SRG declares m_unused and not m_scale, so the parameter found below comes from the
        // connection of the property. The shader is needed because a real parameter must have a
        // material SRG to go to.
        const Asset<ShaderAsset> material = MaterialShader("m.shader", { Srg("MaterialSrg", 2, "m_unused") });
        m_creator->AddShader(material, {}, VQ::Name("m"));
        m_creator->BeginMaterialProperty(VQ::Name("scale"), MaterialPropertyDataType::Float);
        m_creator->ConnectMaterialPropertyToShaderParameter(VQ::Name("m_scale"));
        m_creator->EndMaterialProperty();
        // The property has to be closed before this call, which is an error while one is open. The
        // connection made above is what brings m_scale into the layout.
        m_creator->SetMaterialShaderParameterLayout(m_creator->CreateMaterialShaderParameterLayout());
        m_creator->UpdateShaderParameterConnections();
        const MaterialShaderParameterLayout::Index index = m_creator->GetMaterialShaderParameterLayout().GetParameterIndex("m_scale");
        ASSERT_TRUE(index.IsValid());
        const auto& connections = Property("scale").GetOutputConnections();
        ASSERT_EQ(connections.size(), 1u);
        EXPECT_EQ(connections[0].m_type, MaterialPropertyOutputType::ShaderInput);
        EXPECT_EQ(connections[0].m_shaderInputName, VQ::Name("m_scale"));
        // The connection is made by name, and its item index has to match the place of the
        // parameter in the layout that was set.
        EXPECT_EQ(connections[0].m_itemIndex.GetIndex(), index.GetIndex());
        Asset<MaterialTypeAsset> asset;
        EXPECT_TRUE(m_creator->End(asset)) << ::testing::PrintToString(m_trace.Errors());
    }
} // namespace

namespace
{
    //! A functor that runs outside work from inside its connection, once.
    class ReenteringFunctor : public ParameterFunctor
    {
    public:
        // Set after construction, because the work captures the creator that the functor has
        // already been handed to. Left empty, the functor behaves like its base.
        std::function<void()> m_during;
        // The layout is read after the outside work has run. The caller therefore has to keep it
        // alive even if that work ends the build or destroys the creator.
        bool UpdateShaderParameterConnections(const MaterialShaderParameterLayout& layout) override
        {
            // The callable is moved out before it runs, so a nested or second pass does not run it
            // again, and replacing m_during from inside cannot destroy the callable while it runs.
            if (auto during = std::exchange(m_during, nullptr))
            {
                during();
            }
            return ParameterFunctor::UpdateShaderParameterConnections(layout);
        }
    };

    // A functor's connection is outside code. Adding functors from inside it grew the list under the walk (a read of
    // freed memory and a crash); ending the build or destroying the creator let the asset and its list go under it.
    TEST_F(MaterialTypeAssetTest, WhatAFunctorDoesWhileItIsConnectedLeavesTheWalkWhole)
    {
        const Asset<ShaderAsset> material = MaterialShader("a.shader", { Srg("MaterialSrg", 2, "m_a") });
        enum class During { AddFunctors, EndTheBuild, DestroyTheCreator };
        for (const During during : { During::AddFunctors, During::EndTheBuild, During::DestroyTheCreator })
        {
            SCOPED_TRACE(static_cast<int>(during));
            m_trace.Clear();
            // Held by unique_ptr so that the callback can destroy the creator while its own method
            // is still running.
            auto creator = std::make_unique<MaterialTypeAssetCreator>();
            creator->Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator->AddShader(material);
            VQStd::intrusive_ptr<ReenteringFunctor> first(new ReenteringFunctor());
            VQStd::intrusive_ptr<ParameterFunctor> second(new ParameterFunctor());
            // The order matters: first does the outside work, and second, which comes after it,
            // shows whether the walk went on.
            creator->AddMaterialFunctor(VQStd::intrusive_ptr<MaterialFunctor>(first.get()));
            creator->AddMaterialFunctor(VQStd::intrusive_ptr<MaterialFunctor>(second.get()));
            creator->SetMaterialShaderParameterLayout(creator->CreateMaterialShaderParameterLayout());
            // Keeps a reference to each functor added from inside the pass, so their results can
            // be read after it.
            std::vector<VQStd::intrusive_ptr<ParameterFunctor>> added;
            Asset<MaterialTypeAsset> built;
            first->m_during = [&]
            {
                switch (during)
                {
                case During::AddFunctors:
                    // Sixteen additions to a list of two make it likely that the list has to move
                    // its storage while it is being walked.
                    for (int i = 0; i < 16; ++i)
                    {
                        added.emplace_back(new ParameterFunctor());
                        creator->AddMaterialFunctor(VQStd::intrusive_ptr<MaterialFunctor>(added.back().get()));
                    }
                    break;
                case During::EndTheBuild:
                    // The null shader reports an error first, so End fails and the unfinished
                    // asset is let go instead of being handed to the caller.
                    creator->AddShader(Asset<ShaderAsset>());
                    EXPECT_FALSE(creator->End(built));
                    break;
                case During::DestroyTheCreator:
                    creator.reset();
                    break;
                }
            };
            // The call goes through a plain pointer because the callback may reset the unique_ptr
            // during it. After the pass raw is not used again, since it may point to a destroyed
            // creator.
            MaterialTypeAssetCreator* const raw = creator.get();
            raw->UpdateShaderParameterConnections();
            // In all three cases first can still read the layout after its own work, so the layout
            // has outlived the build or the creator.
            EXPECT_TRUE(first->m_foundParameter);
            if (during == During::AddFunctors)
            {
                // Adding functors does not end the pass: second is still reached, and so are the
                // sixteen that joined while it was running.
                EXPECT_TRUE(second->m_foundParameter);
                for (const auto& functor : added)
                {
                    EXPECT_TRUE(functor->m_foundParameter) << "a functor added during the pass was left unconnected";
                }
                ASSERT_TRUE(creator->End(built)) << ::testing::PrintToString(m_trace.Errors());
                // The two functors added at the start and the sixteen from the callback make 18,
                // each stored once.
                EXPECT_EQ(built->GetMaterialFunctors().size(), 18u);
            }
            else
            {
                // Once the build has ended or the creator is gone, the walk must stop, so the
                // functor after first is not called.
                EXPECT_FALSE(second->m_foundParameter) << "the pass went on over a build that had ended";
                EXPECT_FALSE(built.Get());
            }
        }
    }
} // namespace

namespace
{
    // Property calls made a second time or out of turn: the open property, or the lack of one, is reported, and what
    // was declared before stays as declared, neither lost nor listed twice, with the defaults in step with the layout.
    TEST_F(MaterialTypePropertyTest, PropertyCallsTwiceOrOutOfTurnKeepTheDeclaredProperties)
    {
        using Step = std::function<void(MaterialTypeAssetCreator&)>;
        struct Case
        {
            const char* m_name;
            Step m_step;
            // The first entry is what gets compared with the trace.
            Calls m_errors;
            // The properties the general layout must hold after the step, in order. The pipeline
            // layout is expected to stay empty in every case.
            std::vector<std::string> m_properties;
        };
        const Case cases[] = {
            { "End twice",
                [](MaterialTypeAssetCreator& c)
                {
                    c.BeginMaterialProperty(VQ::Name("shine"), MaterialPropertyDataType::Bool);
                    c.EndMaterialProperty();
                    // No property is open any more, so this call is an error, but shine is already
                    // in the layout and must stay there once.
                    c.EndMaterialProperty();
                },
                { "MaterialTypeAsset: BeginMaterialProperty() must be called first." }, { "shine" } },
            { "Begin twice",
                [](MaterialTypeAssetCreator& c)
                {
                    c.BeginMaterialProperty(VQ::Name("shine"), MaterialPropertyDataType::Bool);
                    c.ConnectMaterialPropertyToShaderEnabled(VQ::Name("a"));
                    // The call is refused because shine is still open. Neither property ends up in
                    // a layout: shine was not closed, and other was not begun.
                    c.BeginMaterialProperty(VQ::Name("other"), MaterialPropertyDataType::Float, VQ::Name("pipe"));
                    c.EndMaterialProperty();
                },
                // The error stops the build at once: the End after it is refused like every later step.
                { "MaterialTypeAsset: EndMaterialProperty() must be called first." }, {} },
            { "connect after End",
                [](MaterialTypeAssetCreator& c)
                {
                    c.BeginMaterialProperty(VQ::Name("shine"), MaterialPropertyDataType::Bool);
                    c.ConnectMaterialPropertyToShaderEnabled(VQ::Name("a"));
                    c.EndMaterialProperty();
                    // This comes too late to reach shine, which keeps the one connection to shader
                    // a made while it was open.
                    c.ConnectMaterialPropertyToShaderEnabled(VQ::Name("b"));
                },
                { "MaterialTypeAsset: BeginMaterialProperty() must be called first." }, { "shine" } },
            { "a refused Begin leaves none open",
                [](MaterialTypeAssetCreator& c)
                {
                    c.BeginMaterialProperty(VQ::Name("shine"), MaterialPropertyDataType::Invalid);
                    // The refused Begin opened nothing, so there is no property for this call to
                    // close and none may be added by it.
                    c.EndMaterialProperty();
                },
                { "MaterialTypeAsset: Material property 'shine': Data type is invalid." }, {} },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            TearDown();
            SetUp();
            c.m_step(*m_creator);
            // The first error stops the build: later calls are refused silently, so only the first is listed.
            ASSERT_FALSE(m_trace.Errors().empty());
            EXPECT_EQ(m_trace.Errors().front(), c.m_errors.front());
            const MaterialPropertiesLayout* layout = m_creator->GetMaterialPropertiesLayout(VQ::Name());
            ASSERT_NE(layout, nullptr);
            ASSERT_EQ(layout->GetPropertyCount(), c.m_properties.size());
            for (std::size_t i = 0; i < c.m_properties.size(); ++i)
            {
                // Equal positions, together with the equal count above, show that nothing was
                // lost, moved or listed twice.
                EXPECT_EQ(layout->FindPropertyIndex(VQ::Name(c.m_properties[i].c_str())).GetIndex(), i);
            }
            if (!c.m_properties.empty())
            {
                // In the first case shine was closed without any connection, so 0 is expected. In
                // "connect after End" it keeps the connection to shader a and gets none to b, so 1
                // is expected.
                EXPECT_EQ(Property("shine").GetOutputConnections().size(), std::string(c.m_name) == "End twice" ? 0u : 1u);
            }
            const MaterialPropertiesLayout* pipe = m_creator->GetMaterialPropertiesLayout(VQ::Name("pipe"));
            // A missing layout counts as empty here, so the check holds whether or not the
            // pipeline already has one.
            EXPECT_EQ(pipe ? pipe->GetPropertyCount() : 0u, 0u);
        }
    }
} // namespace
