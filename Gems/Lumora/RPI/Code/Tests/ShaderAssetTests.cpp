/*
 * Tests of ShaderAsset, from packed product ids and loading to the search for variants. The
 * fixture builds shaders in memory, and some tests save one and load it back through a handler.
 * Searches and variant lookups go from the shader to a recording finder, whose calls are compared
 * with the exact requests expected; trees come back through the listener interface or the
 * notification bus. Errors and asserts gather in m_trace until it is cleared, so the order of
 * checks and Clear calls matters. Finders and shader systems are local objects, and several tests
 * depend on when they go out of scope.
 */
#include <Tests/RPI/ShaderAssetTestFixture.h>
#include <Tests/Support/Deadline.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::Data::AssetData;
    using VQ::Data::AssetHandler;
    using VQ::RHI::ShaderStage;
    using Calls = std::vector<std::string>;
    using RpiTest::None;

    // Keeps one layout with the single option o and one handler for each test, so that the keys,
    // trees and shaders made by the helpers agree on the same option.
    class ShaderAssetQueryTest : public RpiTest::ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            m_layout = Layout({ Bool("o", 0, 0) });
        }

        //! An id with the single option at `value`, or left out.
        ShaderVariantId Key(uint32_t value) const
        {
            // A new group has no option set, so for None the id is returned with o unspecified,
            // which a search then counts as one dynamic option.
            ShaderOptionGroup group(m_layout);
            if (value != None)
            {
                // A refused value would leave an id that means something else than the test asked
                // for, so the result of Set is checked.
                EXPECT_TRUE(m_layout->GetShaderOption(ShaderOptionIndex(0)).Set(group, ShaderOptionValue(value)));
            }
            return group.GetShaderVariantId();
        }

        //! A tree over the single option where o = 1 is baked as stable id 7.
        VQ::Data::Asset<ShaderVariantTreeAsset> SevenTree() { return Tree({ { 0, 1 }, { None, 0 }, { None, 0 }, { 7, 0 } }); }

        //! The shader read back from its stored form through its handler.
        Asset<AssetData> Load(const ShaderAsset& shader, AssetHandler::LoadResult expected = AssetHandler::LoadResult::LoadComplete)
        {
            // The shader goes to bytes and then into a new asset with a random id, so the loaded
            // object is separate from the one that was built.
            const std::string bytes = Save(shader);
            Asset<AssetData> loaded(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), m_handler.CreateAsset({}, ShaderAsset::RTTI_Type()),
                VQ::Data::AssetLoadBehavior::PreLoad);
            // The handler is called directly, so the result is known on this line. The asset is
            // returned even when Error was the expected result.
            EXPECT_EQ(m_handler.LoadAssetData(loaded, StreamOf(bytes), {}), expected) << ::testing::PrintToString(m_trace.Errors());
            return loaded;
        }

        // The cast is unchecked. It holds because Load creates its asset with the ShaderAsset type
        // id, and the reference is good only while a handle keeps the data alive.
        static ShaderAsset& AsShader(const Asset<AssetData>& asset) { return *static_cast<ShaderAsset*>(asset.GetData()); }

        // Plays the finder's part by calling the listener method on the shader itself, so the
        // shader need not be connected to the notification bus.
        static void DeliverTree(ShaderAsset& shader, VQ::Data::Asset<ShaderVariantTreeAsset> tree, bool isError)
        {
            ShaderVariantFinderNotification& listener = shader;
            listener.OnShaderVariantTreeAssetReady(tree, isError);
        }

        ShaderOptionGroup::LayoutPtr m_layout;
        ShaderAssetHandler m_handler;
    };

    // The id has 2 bits of back end from bit 30, 8 bits of supervariant from bit 22 and 22 bits of
    // product type. For 1, 2 and 3 that is 1073741824 + 8388608 + 3 = 1082130435.
    TEST_F(ShaderAssetQueryTest, SubIdsPackBackEndAndSupervariantAboveTheSubProductType)
    {
        struct Case
        {
            uint32_t m_api, m_supervariant, m_type;
            uint32_t m_subId;
            const char* m_assert;
        };
        // The second row holds the largest value of each part and fills all 32 bits. From the
        // fourth row on, one part is too large: it raises an assert and only its low bits are
        // kept, so supervariant 257 is packed as 1 and type 4194305 (4194304 + 1) as 1.
        const Case cases[] = {
            { 1, 2, 3, (1u << 30) + 2 * (1u << 22) + 3, nullptr },
            { 3, 255, 4194303, 0xFFFFFFFFu, nullptr },
            { 0, 0, 0, 0, nullptr },
            { 4, 0, 0, 0, "Invalid rhiApiUniqueIndex [4]" },
            { 0, 256, 0, 0, "Invalid supervariantIndex [256]" },
            { 0, 257, 0, 1u << 22, "Invalid supervariantIndex [257]" },
            { 0, 0, 4194305, 1, "Invalid subProductType [4194305]" },
            { 5, 0, 0, 1u << 30, "Invalid rhiApiUniqueIndex [5]" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            const uint32_t subId = ShaderAsset::MakeProductAssetSubId(c.m_api, c.m_supervariant, c.m_type);
            EXPECT_EQ(subId, c.m_subId);
            EXPECT_EQ(m_trace.Asserts(), c.m_assert ? Calls{ c.m_assert } : Calls{});
            // Reading back is checked only for rows in range, because a cut-off part no longer
            // matches its input: supervariant 256 is packed as 0.
            if (!c.m_assert)
            {
                EXPECT_EQ(ShaderAsset::GetSupervariantIndexFromProductAssetSubId(subId).GetIndex(), c.m_supervariant);
                EXPECT_EQ(ShaderAsset::GetSupervariantIndexFromAssetId(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), subId)).GetIndex(), c.m_supervariant);
            }
        }
        // A variant product of the same shader shares the upper bits.
        EXPECT_EQ(ShaderAsset::GetSupervariantIndexFromProductAssetSubId(ShaderVariantAsset::MakeAssetProductSubId(1, 2, ShaderVariantStableId(5), 1))
                      .GetIndex(),
            2u);
    }

    TEST_F(ShaderAssetQueryTest, LoadingPicksTheRunningBackEndsData)
    {
        // Built while no back end is selected, so its current entry is the first one,
        // OtherApiType, although it holds data for TestApiType as well.
        const Asset<ShaderAsset> built = Shader(m_layout);
        ASSERT_TRUE(built);
        EXPECT_EQ(static_cast<uint32_t>(built->GetCurrentShaderApiData().m_APIType), RpiTest::OtherApiType);

        // Without a back end the first entry serves.
        Asset<AssetData> first = Load(*built.Get());
        EXPECT_EQ(static_cast<uint32_t>(AsShader(first).GetCurrentShaderApiData().m_APIType), RpiTest::OtherApiType);

        // Only the back end changes between the two loads; the same built shader now yields its
        // TestApiType entry.
        UseBackEnd(true);
        Asset<AssetData> loaded = Load(*built.Get());
        const ShaderAsset& shader = AsShader(loaded);
        EXPECT_EQ(static_cast<uint32_t>(shader.GetCurrentShaderApiData().m_APIType), RpiTest::TestApiType);
        EXPECT_EQ(shader.GetName().GetStringView(), "shader");
        EXPECT_EQ(shader.GetDrawListName().GetStringView(), "forward");
        EXPECT_EQ(shader.GetPipelineStateType(), VQ::RHI::PipelineStateType::Draw);
        ASSERT_NE(shader.GetShaderOptionGroupLayout(), nullptr);
        EXPECT_EQ(shader.GetShaderOptionGroupLayout()->GetShaderOptionCount(), 1u);
        // The built shader still uses the entry chosen without a back end. It has to select again
        // before the root variant ids are compared, or the two ids would come from different
        // entries.
        ASSERT_TRUE(built->SelectShaderApiData());
        EXPECT_EQ(shader.GetRootVariantAsset(DefaultSupervariantIndex).GetId(), built->GetRootVariantAsset(DefaultSupervariantIndex).GetId());
        ASSERT_EQ(shader.GetShaderResourceGroupLayouts().size(), 2u);
        EXPECT_EQ(shader.GetDrawSrgLayout()->GetName().GetStringView(), "DrawSrg");
        const auto threads = shader.GetAttribute(ShaderStage::Compute, VQ::Name("numthreads"));
        ASSERT_TRUE(threads.has_value());
        EXPECT_EQ(threads->size(), 2u);
        EXPECT_EQ(m_trace.Errors(), Calls{});
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderAssetQueryTest, ProductsTheRunningBackEndCannotUseFailToLoad)
    {
        // Each of the three shaders is unusable in its own way: no data for the running back end,
        // a supervariant that lacks the attribute map of one stage, and a shader with no option
        // layout at all.
        const Asset<ShaderAsset> otherOnly = Shader(m_layout, { "" }, false, { RpiTest::OtherApiType });
        ASSERT_TRUE(otherOnly);
        Asset<ShaderAsset> missingStage = Shader(m_layout, { "", "Foo" });
        ASSERT_TRUE(missingStage);
        missingStage->GetSupervariant(SupervariantIndex(1u))->m_attributeMaps.pop_back();
        const ShaderAsset nothing;

        UseBackEnd(true);
        m_trace.Clear();
        Load(*otherOnly.Get(), AssetHandler::LoadResult::Error);
        EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderAsset: Could not find shader for API Test in shader shader" });

        m_trace.Clear();
        Load(*missingStage.Get(), AssetHandler::LoadResult::Error);
        EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderAsset: Unexpected number of shader stages at supervariant with name [Foo]!" });

        m_trace.Clear();
        UseBackEnd(false);
        Load(nothing, AssetHandler::LoadResult::Error);
        EXPECT_EQ(m_trace.Asserts(), Calls{ "m_shaderOptionGroupLayout is null" });

        // Three inputs that are not a stored shader: an object stream cut off at its start, plain
        // text, and the bytes of a variant tree, which is another type.
        for (const std::string& bytes : { std::string("<ObjectStream"), std::string("not a product"), TreeBytes({ { 0, 0 } }) })
        {
            Asset<AssetData> damaged(m_handler.CreateAsset({}, ShaderAsset::RTTI_Type()), VQ::Data::AssetLoadBehavior::PreLoad);
            EXPECT_EQ(m_handler.LoadAssetData(damaged, StreamOf(bytes), {}), AssetHandler::LoadResult::Error) << bytes;
        }
        // A successful load leaves the shader waiting on this bus for its post-load step, as the
        // last test shows. None of the failed loads may leave one there.
        EXPECT_FALSE(AssetInitBus::HasHandlers());
    }

    TEST_F(ShaderAssetQueryTest, SupervariantsAreFoundByNameWithTheSystemSuffixFirst)
    {
        const Asset<ShaderAsset> shader = Shader(m_layout, { "", "Foo", "FooBar", "Bar" });
        ASSERT_TRUE(shader);
        struct Case
        {
            const char* m_system; // null: no shader system
            const char* m_request;
            uint32_t m_index;
        };
        // The system name is appended to the request and the result is tried first: Foo with
        // system Bar gives FooBar, index 2. If that is absent the request alone is tried, so Bar
        // with system Bar misses BarBar and finds Bar, index 3. Baz matches neither way and gives
        // None.
        const Case cases[] = {
            { "Bar", "Foo", 2 },
            { "Bar", "", 3 },
            { "Bar", "Bar", 3 },
            { "Bar", "Baz", None },
            { "", "Foo", 1 },
            { "", "", 0 },
            { "", "FooBar", 2 },
            { "", "Baz", None },
            { nullptr, "Foo", 1 },
        };
        for (const Case& c : cases)
        {
            // Made anew in each pass and destroyed at its end, so the null row runs with no shader
            // system although earlier rows had one.
            std::optional<RpiTest::TestShaderSystem> system;
            if (c.m_system)
            {
                system.emplace().SetSupervariantName(VQ::Name(c.m_system));
            }
            EXPECT_EQ(shader->GetSupervariantIndex(VQ::Name(c.m_request)).GetIndex(), c.m_index) << c.m_system << "/" << c.m_request;
        }

        EXPECT_EQ(shader->GetSupervariantName(SupervariantIndex(1u)).GetStringView(), "Foo");
        EXPECT_EQ(shader->GetSupervariantName(SupervariantIndex(9u)).GetStringView(), "");
        EXPECT_EQ(shader->GetSupervariantName(InvalidSupervariantIndex).GetStringView(), "");
        // Asking for the name of an index that does not exist gives an empty name in silence.
        // Fetching the supervariant itself, as below, gives null and reports an error.
        EXPECT_EQ(m_trace.Errors(), Calls{});

        EXPECT_EQ(shader->GetSupervariant(SupervariantIndex(9u)), nullptr);
        EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderAsset: Supervariant index = 9 is invalid because there are only 4 supervariants" });
    }

    TEST_F(ShaderAssetQueryTest, LayoutQueriesAnswerForValidSupervariantsOnly)
    {
        const Asset<ShaderAsset> shader = Shader(m_layout);
        ASSERT_TRUE(shader);
        const SupervariantIndex valid = DefaultSupervariantIndex;
        // DrawSrg sits second in the list, at binding slot 0.
        EXPECT_EQ(shader->FindShaderResourceGroupLayout(VQ::Name("ObjectSrg"), valid)->GetBindingSlot(), 3u);
        EXPECT_EQ(shader->FindShaderResourceGroupLayout(0u, valid)->GetName().GetStringView(), "DrawSrg");
        EXPECT_EQ(shader->GetDrawSrgLayout(valid)->GetName().GetStringView(), "DrawSrg");
        EXPECT_EQ(shader->FindFallbackShaderResourceGroupLayout(valid)->GetName().GetStringView(), "DrawSrg");
        EXPECT_EQ(shader->FindShaderResourceGroupLayout(VQ::Name("Missing"), valid), nullptr);
        EXPECT_EQ(shader->FindShaderResourceGroupLayout(5u, valid), nullptr);
        EXPECT_NE(shader->GetPipelineLayoutDescriptor(valid), nullptr);
        EXPECT_TRUE(shader->GetAttribute(ShaderStage::Compute, VQ::Name("numthreads"), valid).has_value());
        EXPECT_FALSE(shader->GetAttribute(ShaderStage::Vertex, VQ::Name("numthreads"), valid).has_value());
        EXPECT_FALSE(shader->GetAttribute(ShaderStage::Compute, VQ::Name("other"), valid).has_value());
        // The misses above are silent: an unknown name, slot or attribute gives null or no value
        // with no message, so a caller has to test the result.
        EXPECT_EQ(m_trace.Errors(), Calls{});
        EXPECT_EQ(m_trace.Asserts(), Calls{});

        // A stage out of range raises an assert as well as giving no value, unlike the Vertex
        // stage above, which merely lacks the attribute.
        EXPECT_FALSE(shader->GetAttribute(static_cast<ShaderStage>(5), VQ::Name("numthreads"), valid).has_value());
        EXPECT_EQ(m_trace.Asserts(), Calls{ "Invalid shader stage specified!" });

        // The shader has one supervariant, so index 1 is the first one past the end.
        const SupervariantIndex invalid(1u);
        m_trace.Clear();
        EXPECT_EQ(shader->FindShaderResourceGroupLayout(VQ::Name("ObjectSrg"), invalid), nullptr);
        EXPECT_EQ(shader->FindShaderResourceGroupLayout(0u, invalid), nullptr);
        EXPECT_EQ(shader->FindFallbackShaderResourceGroupLayout(invalid), nullptr);
        EXPECT_TRUE(shader->GetShaderResourceGroupLayouts(invalid).empty());
        EXPECT_EQ(shader->GetPipelineLayoutDescriptor(invalid), nullptr);
        EXPECT_FALSE(shader->GetAttribute(ShaderStage::Compute, VQ::Name("numthreads"), invalid).has_value());
        EXPECT_FALSE(shader->IsFullySpecialized(invalid));
        EXPECT_FALSE(shader->UseSpecializationConstants(invalid));
        // Even for a bad index the handle keeps the variant type and the QueueLoad behaviour; only
        // its id is invalid.
        const Asset<ShaderVariantAsset> root = shader->GetRootVariantAsset(invalid);
        EXPECT_FALSE(root.GetId().IsValid());
        EXPECT_EQ(root.GetType(), ShaderVariantAsset::RTTI_Type());
        EXPECT_EQ(root.GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::QueueLoad);
        // Nine queries were made since Clear and each must report exactly once: layouts by name
        // and by slot, the fallback, the layout list, the pipeline layout, the attribute, the two
        // specialization flags and the root variant.
        EXPECT_EQ(m_trace.Errors(),
            Calls(9, "ShaderAsset: Supervariant index = 1 is invalid because there are only 1 supervariants"));

        // A supervariant without a pipeline layout says so.
        shader->GetSupervariant(valid)->m_pipelineLayoutDescriptor = nullptr;
        EXPECT_EQ(shader->GetPipelineLayoutDescriptor(valid), nullptr);
        EXPECT_EQ(m_trace.Asserts(), Calls{ "m_pipelineLayoutDescriptor is null" });
    }

    TEST_F(ShaderAssetQueryTest, LookupsWithoutAnIndexUseTheSystemSupervariant)
    {
        ShaderAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        // The creator is handed a pointer to a non-const layout while m_layout points to a const
        // one, hence the cast. The intrusive pointer shares the fixture's layout and does not copy
        // it.
        creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(m_layout.get())));
        creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
        // The two supervariants have differently named layouts at the same slot, so the name found
        // at slot 0 tells which supervariant was used.
        AddSupervariant(creator, "", { SrgLayout("Plain", 0) });
        AddSupervariant(creator, "NoMSAA", { SrgLayout("Single", 0) });
        ASSERT_TRUE(creator.EndAPI());
        Asset<ShaderAsset> shader;
        ASSERT_TRUE(creator.End(shader));

        struct Case
        {
            const char* m_system;
            const char* m_layout;
        };
        // The system name picks the supervariant that bears it. Without a system, with an empty
        // name, or with Other, which matches nothing, the unnamed first one answers.
        const Case cases[] = { { nullptr, "Plain" }, { "", "Plain" }, { "NoMSAA", "Single" }, { "Other", "Plain" } };
        for (const Case& c : cases)
        {
            std::optional<RpiTest::TestShaderSystem> system;
            if (c.m_system)
            {
                system.emplace().SetSupervariantName(VQ::Name(c.m_system));
            }
            const auto& bySlot = shader->FindShaderResourceGroupLayout(0u);
            ASSERT_NE(bySlot, nullptr) << c.m_layout;
            EXPECT_EQ(bySlot->GetName().GetStringView(), c.m_layout);
            // A search by name has to land in the same supervariant, since Single is absent from
            // the first one and Plain from the second.
            EXPECT_EQ(shader->FindShaderResourceGroupLayout(VQ::Name(c.m_layout)), bySlot);
        }
        EXPECT_EQ(m_trace.Errors(), Calls{});
    }

    TEST_F(ShaderAssetQueryTest, DefaultOptionsFillWhatTheOverridesLeaveOut)
    {
        const auto layout = Layout({ Bool("a", 0, 0), Enum("b", 1, 1, { "X", "Y", "Z" }) });
        ShaderAssetCreator creator;
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(layout.get())));
        // Only b gets an override, so both sources of a default are seen: b takes Z, index 2 of X,
        // Y, Z, while a keeps the default from its own descriptor.
        creator.SetShaderOptionDefaultValue(VQ::Name("b"), VQ::Name("Z"));
        creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
        AddSupervariant(creator, "");
        Asset<ShaderAsset> shader;
        ASSERT_TRUE(creator.End(shader));

        const ShaderOptionGroup defaults = shader->GetDefaultShaderOptions();
        EXPECT_TRUE(defaults.IsFullySpecified());
        EXPECT_EQ(defaults.GetValue(VQ::Name("b")).GetIndex(), 2u);
        const ShaderOptionDescriptor& a = layout->GetShaderOption(ShaderOptionIndex(0));
        EXPECT_EQ(defaults.GetValue(VQ::Name("a")), a.FindValue(a.GetDefaultValue()));
    }

    TEST_F(ShaderAssetQueryTest, TheSearchRequestsTheTreeUntilItArrives)
    {
        RpiTest::RecordingVariantFinder finder;
        // With no options there is nothing but the root to find, so the answer is stable id 0 and
        // the finder is not asked.
        const Asset<ShaderAsset> plain = Shader(Layout({}));
        ASSERT_TRUE(plain);
        const ShaderVariantSearchResult optionless = plain->FindVariantStableId(ShaderVariantId());
        EXPECT_EQ(optionless.GetStableId().GetIndex(), 0u);
        EXPECT_EQ(optionless.GetDynamicOptionCount(), 0u);
        EXPECT_EQ(finder.TakeCalls(), Calls{});

        const Asset<ShaderAsset> shader = Shader(m_layout);
        ASSERT_TRUE(shader);
        // The steps share one shader and run in order, each starting from the tree state that the
        // one before it left.
        struct Step
        {
            const char* m_what;
            int m_deliver; // -1 nothing, 0 an error, 1 the tree
            uint32_t m_stableId;
            Calls m_calls;
        };
        // A search without a tree asks the finder for one and, unless a request is already
        // waiting, queues a load. An error ends the waiting, so the next search queues again. A
        // delivered tree is kept, and later searches make no calls.
        const Step steps[] = {
            { "first search", -1, 0, { "GetTree", "QueueTree" } },
            { "while the load is queued", -1, 0, { "GetTree" } },
            { "after a failed load", 0, 0, { "GetTree", "QueueTree" } },
            { "with the tree", 1, 7, {} },
            { "with the tree again", -1, 7, {} },
        };
        for (const Step& step : steps)
        {
            if (step.m_deliver >= 0)
            {
                DeliverTree(*shader.Get(), step.m_deliver ? SevenTree() : VQ::Data::Asset<ShaderVariantTreeAsset>(), step.m_deliver == 0);
            }
            const ShaderVariantSearchResult result = shader->FindVariantStableId(Key(1));
            EXPECT_EQ(result.GetStableId().GetIndex(), step.m_stableId) << step.m_what;
            EXPECT_EQ(finder.TakeCalls(), step.m_calls) << step.m_what;
        }
        // The tree is still held here. Only o = 1 is baked, so o = 0 falls back to root id 0, and
        // with o left out one option stays dynamic.
        EXPECT_EQ(shader->FindVariantStableId(Key(0)).GetStableId().GetIndex(), 0u);
        EXPECT_EQ(shader->FindVariantStableId(Key(None)).GetDynamicOptionCount(), 1u);

        // A tree the finder already holds is taken at once.
        const Asset<ShaderAsset> other = Shader(m_layout);
        finder.m_tree = SevenTree();
        EXPECT_EQ(other->FindVariantStableId(Key(1)).GetStableId().GetIndex(), 7u);
        EXPECT_EQ(other->FindVariantStableId(Key(1)).GetStableId().GetIndex(), 7u);
        // Two searches but one GetTree: the first took the tree from the finder and kept it, and
        // no load was queued.
        EXPECT_EQ(finder.TakeCalls(), Calls{ "GetTree" });
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderAssetQueryTest, AFinderThatAnswersInsideTheTreeRequestDoesNotHangTheSearch)
    {
        // m_fromInside runs while the search is still inside its QueueTree call. The two m_next
        // fields describe the search after that one, which shows what state the nested call left
        // behind.
        struct Case
        {
            const char* m_what;
            std::function<void(ShaderAsset&)> m_fromInside;
            uint32_t m_nextStableId;
            Calls m_nextCalls;
        };
        // A tree delivered during the request is kept for the next search. A failure ends the
        // request, so the next search queues again. The last two cases leave the request waiting,
        // so the next search makes only the GetTree call.
        const Case cases[] = {
            { "the tree delivered at once", [this](ShaderAsset& s) { DeliverTree(s, SevenTree(), false); }, 7, {} },
            { "a failure delivered at once", [](ShaderAsset& s) { DeliverTree(s, {}, true); }, 0, { "GetTree", "QueueTree" } },
            { "the same search again", [this](ShaderAsset& s) { EXPECT_EQ(s.FindVariantStableId(Key(1)).GetStableId().GetIndex(), 0u); }, 0,
                { "GetTree" } },
            { "a question to the shader", [](ShaderAsset& s)
                { EXPECT_EQ(s.GetVariantAsset(ShaderVariantStableId(1), SupervariantIndex(0)).GetId(), s.GetRootVariantAsset(SupervariantIndex(0)).GetId()); },
                0, { "GetTree" } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // A search that waited on itself would never return and no check below would run, so
            // each case has a deadline of its own, started before the finder and the shader are
            // made.
            VqTest::Deadline deadline(c.m_what);
            RpiTest::RecordingVariantFinder finder;
            const Asset<ShaderAsset> shader = Shader(m_layout);
            ASSERT_TRUE(shader);
            ShaderAsset* const raw = shader.Get();
            finder.m_onQueueTree = [&finder, &c, raw]
            {
                finder.m_onQueueTree = nullptr;
                c.m_fromInside(*raw);
            };
            // The search that makes the request answers with the root even if the tree arrives
            // during it; the tree counts from the next search on.
            EXPECT_EQ(shader->FindVariantStableId(Key(1)).GetStableId().GetIndex(), 0u) << "the root while the tree is requested";
            // Drops what the first search and the nested call recorded, so the comparison below
            // covers the second search alone.
            finder.TakeCalls();
            EXPECT_EQ(shader->FindVariantStableId(Key(1)).GetStableId().GetIndex(), c.m_nextStableId);
            EXPECT_EQ(finder.TakeCalls(), c.m_nextCalls);
        }
    }

    TEST_F(ShaderAssetQueryTest, FullySpecializedShadersNeverSearch)
    {
        RpiTest::RecordingVariantFinder finder;
        // The last argument is the only difference from the fixture's own layout. It decides
        // whether a request for specialization constants can be met, as the end of this test
        // shows.
        const auto specialized = Layout({ Bool("o", 0, 0, 0) });
        const Asset<ShaderAsset> shader = Shader(specialized, { "" }, true);
        ASSERT_TRUE(shader);
        EXPECT_TRUE(shader->UseSpecializationConstants(DefaultSupervariantIndex));
        EXPECT_TRUE(shader->IsFullySpecialized(DefaultSupervariantIndex));
        // The value o = 1 is not looked up in a tree: a specialized shader gets its option values
        // as constants, so the root serves and o counts as dynamic.
        const ShaderVariantSearchResult result = shader->FindVariantStableId(Key(1));
        EXPECT_TRUE(result.IsRoot());
        EXPECT_EQ(result.GetDynamicOptionCount(), 1u);
        EXPECT_EQ(shader->GetVariantAsset(ShaderVariantStableId(5), DefaultSupervariantIndex).Get(),
            shader->GetRootVariantAsset(DefaultSupervariantIndex).Get());
        EXPECT_FALSE(shader->GetVariantAsset(Key(1), DefaultSupervariantIndex));
        // Only the by-key lookup reached the finder, and it queued no load. The search and the
        // stable id form were answered by the shader itself.
        EXPECT_EQ(finder.TakeCalls(), Calls{ "GetByVariantId" });

        // A request for constants the layout cannot give is not honoured.
        const Asset<ShaderAsset> unspecializable = Shader(m_layout, { "" }, true);
        ASSERT_TRUE(unspecializable);
        EXPECT_FALSE(unspecializable->UseSpecializationConstants(DefaultSupervariantIndex));
        EXPECT_FALSE(unspecializable->IsFullySpecialized(DefaultSupervariantIndex));
    }

    TEST_F(ShaderAssetQueryTest, VariantsByStableIdFallBackToTheRootWhileLoading)
    {
        RpiTest::RecordingVariantFinder finder;
        const Asset<ShaderAsset> shader = Shader(m_layout, { "", "Foo" });
        ASSERT_TRUE(shader);
        const Asset<ShaderVariantAsset> ready = RootVariant();
        // This asset has a data object but counts as still loading, so holding data is not enough
        // for a variant to be used: it must be ready.
        const Asset<ShaderVariantAsset> loading(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 5), new ShaderVariantAsset(),
            VQ::Data::AssetLoadBehavior::PreLoad);
        const Asset<ShaderVariantAsset> root0 = shader->GetRootVariantAsset(DefaultSupervariantIndex);
        const Asset<ShaderVariantAsset> root1 = shader->GetRootVariantAsset(SupervariantIndex(1u));
        // If the two roots were the same, the table could not show which supervariant a fallback
        // came from.
        ASSERT_NE(root0.GetId(), root1.GetId());

        struct Case
        {
            const char* m_what;
            bool m_treeKnown;
            uint32_t m_stableId;
            uint32_t m_supervariant;
            const Asset<ShaderVariantAsset>* m_answer;
            const Asset<ShaderVariantAsset>* m_expected;
            Calls m_calls;
        };
        const Asset<ShaderVariantAsset> empty;
        // The root id and the null id are answered without a call. For other ids the finder is
        // asked, and an answer that is empty or not ready is replaced by the root of the requested
        // supervariant. A load is queued only once the tree is known, and it carries the
        // supervariant's name, empty for index 0 and Foo for index 1.
        const Case cases[] = {
            { "the root id", false, 0, 0, &ready, &root0, {} },
            { "the null id", false, None, 1, &ready, &root1, {} },
            { "no tree, nothing loaded", false, 5, 0, &empty, &root0, { "GetVariant 5" } },
            { "no tree, still loading", false, 5, 0, &loading, &root0, { "GetVariant 5" } },
            { "a ready variant", false, 5, 0, &ready, &ready, { "GetVariant 5" } },
            { "tree known, still loading", true, 5, 0, &loading, &root0, { "GetVariant 5", "QueueVariant 5 " } },
            { "tree known, named supervariant", true, 6, 1, &empty, &root1, { "GetVariant 6", "QueueVariant 6 Foo" } },
            { "tree known, ready", true, 6, 1, &ready, &ready, { "GetVariant 6" } },
        };
        for (const Case& c : cases)
        {
            // Nothing in this loop takes a tree away again, so the rows without one have to come
            // first.
            if (c.m_treeKnown)
            {
                DeliverTree(*shader.Get(), SevenTree(), false);
            }
            finder.m_variant = *c.m_answer;
            const Asset<ShaderVariantAsset> variant = shader->GetVariantAsset(ShaderVariantStableId(c.m_stableId), SupervariantIndex(c.m_supervariant));
            EXPECT_EQ(variant.Get(), c.m_expected->Get()) << c.m_what;
            EXPECT_EQ(finder.TakeCalls(), c.m_calls) << c.m_what;
        }
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    TEST_F(ShaderAssetQueryTest, VariantsByKeyAreQueuedWhenAbsent)
    {
        const Asset<ShaderAsset> shader = Shader(m_layout, { "", "Foo" });
        ASSERT_TRUE(shader);
        {
            // The finder exists only inside this block, and the checks after the block depend on
            // its being gone.
            RpiTest::RecordingVariantFinder finder;
            // Unlike the stable id form, a lookup by key does not fall back to the root: an absent
            // variant gives an empty handle and a queued load, so the caller must cope with an
            // empty result.
            EXPECT_FALSE(shader->GetVariantAsset(Key(1), SupervariantIndex(1u)));
            EXPECT_EQ(finder.TakeCalls(), (Calls{ "GetByVariantId", "QueueByVariantId 1" }));
            finder.m_variant = RootVariant();
            EXPECT_EQ(shader->GetVariantAsset(Key(1), DefaultSupervariantIndex).Get(), finder.m_variant.Get());
            EXPECT_EQ(finder.TakeCalls(), Calls{ "GetByVariantId" });
        }
        EXPECT_EQ(m_trace.Asserts(), Calls{});

        // Without a finder the search and the by-key request cannot go on; the stable-id form serves the root.
        EXPECT_FALSE(shader->GetVariantAsset(Key(1), DefaultSupervariantIndex));
        EXPECT_TRUE(shader->FindVariantStableId(Key(1)).IsRoot());
        // One assert from each of the two calls above, though their results differ: the by-key
        // lookup gives an empty handle and the search gives the root.
        EXPECT_EQ(m_trace.Asserts(), Calls(2, "The IShaderVariantFinder doesn't exist"));
        m_trace.Clear();
        EXPECT_EQ(shader->GetVariantAsset(ShaderVariantStableId(5), DefaultSupervariantIndex).Get(),
            shader->GetRootVariantAsset(DefaultSupervariantIndex).Get());
        EXPECT_EQ(m_trace.Asserts(), Calls{ "No Variant Finder For shaderAsset with name [shader] and stableId [5]" });
    }

    TEST_F(ShaderAssetQueryTest, ARootVariantIsReplacedByOneWithItsId)
    {
        const Asset<ShaderAsset> shader = Shader(m_layout, { "", "Foo" });
        ASSERT_TRUE(shader);
        // The replacement finds its supervariant by asset id, so it must carry the id of the root
        // it replaces, here the one at index 1.
        const VQ::Data::AssetId rootId = shader->GetRootVariantAsset(SupervariantIndex(1u)).GetId();
        const Asset<ShaderVariantAsset> reloaded(rootId, new ShaderVariantAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        EXPECT_TRUE(shader->UpdateRootShaderVariantAsset(reloaded));
        EXPECT_EQ(shader->GetRootVariantAsset(SupervariantIndex(1u)).Get(), reloaded.Get());
        EXPECT_NE(shader->GetRootVariantAsset(DefaultSupervariantIndex).Get(), reloaded.Get());

        // The guid matches but the sub id is one higher. The guid alone must not be enough, and a
        // refused update leaves the earlier replacement in place.
        const Asset<ShaderVariantAsset> sameGuid(VQ::Data::AssetId(rootId.m_guid, rootId.m_subId + 1), new ShaderVariantAsset(),
            VQ::Data::AssetLoadBehavior::PreLoad);
        EXPECT_FALSE(shader->UpdateRootShaderVariantAsset(sameGuid));
        EXPECT_EQ(shader->GetRootVariantAsset(SupervariantIndex(1u)).Get(), reloaded.Get());
    }

    TEST_F(ShaderAssetQueryTest, ALoadedShaderListensForItsTreeAfterTheNextTick)
    {
        RpiTest::RecordingVariantFinder finder;
        const Asset<ShaderAsset> built = Shader(m_layout);
        ASSERT_TRUE(built);
        Asset<AssetData> loaded = Load(*built.Get());
        ShaderAsset& shader = AsShader(loaded);
        // Loading does not yet connect the shader to tree notifications; it only leaves a handler
        // here for the post-load step.
        EXPECT_TRUE(AssetInitBus::HasHandlers());

        // Before the tick the notification does not reach it.
        ShaderVariantFinderNotificationBus::Event(loaded.GetId(), &ShaderVariantFinderNotification::OnShaderVariantTreeAssetReady, SevenTree(), false);
        // Had the event above arrived, this search would have found stable id 7 without asking the
        // finder.
        EXPECT_TRUE(shader.FindVariantStableId(Key(1)).IsRoot());
        EXPECT_EQ(finder.TakeCalls(), (Calls{ "GetTree", "QueueTree" }));

        bool initialized = false;
        // Runs the post-load step by hand. The shader then listens under its own asset id and has
        // left this bus.
        AssetInitBus::BroadcastResult(initialized, &AssetInitEvents::PostLoadInit);
        EXPECT_TRUE(initialized);
        EXPECT_FALSE(AssetInitBus::HasHandlers());

        ShaderVariantFinderNotificationBus::Event(loaded.GetId(), &ShaderVariantFinderNotification::OnShaderVariantTreeAssetReady, SevenTree(), false);
        EXPECT_EQ(shader.FindVariantStableId(Key(1)).GetStableId().GetIndex(), 7u);
        EXPECT_EQ(finder.TakeCalls(), Calls{});

        // Releases the only handle to the loaded shader, which destroys it and ends its bus
        // connection. The reference taken from it above must not be used after this.
        loaded.Reset();
        EXPECT_FALSE(ShaderVariantFinderNotificationBus::HasHandlers());
    }
} // namespace
