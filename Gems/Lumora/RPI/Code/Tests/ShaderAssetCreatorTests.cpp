/*
 * Drives ShaderAssetCreator through its build sequence of Begin, BeginAPI, BeginSupervariant, the
 * setters, EndSupervariant and End, and checks the shader that comes out or the exact messages
 * that are reported. The fixture's helpers carry a creator to a known stage: Start stops with an
 * API open and no supervariant, and Fill supplies what an open supervariant needs. Tests then
 * leave out, repeat or spoil one step. Messages gather in m_trace, which the cases of a test
 * share, so it is cleared between them. The last tests copy finished shaders with Clone, which
 * takes the place of Begin and the steps after it, and finish the copy with End.
 */
#include <Tests/RPI/ShaderAssetTestFixture.h>

#include <Lumora/RHI.Edit/ShaderPlatformInterface.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VQ::RPI;
    using VQ::Data::Asset;
    using VQ::RHI::ShaderStage;
    using Calls = std::vector<std::string>;

    // Stands in for a platform in the Clone tests, which pick the API entries to copy by the type
    // reported here. Two instances with different types are enough to ask for two APIs.
    class TestPlatform : public VQ::RHI::ShaderPlatformInterface
    {
    public:
        explicit TestPlatform(uint32_t apiType)
            : m_apiType(apiType)
        {
        }
        VQ::RHI::APIType GetAPIType() const override { return m_apiType; }

    private:
        uint32_t m_apiType;
    };

    class ShaderAssetCreatorTest : public RpiTest::ShaderAssetTest
    {
    protected:
        void SetUp() override
        {
            ShaderAssetTest::SetUp();
            // A single option named o serves the whole suite. It is set by value name, and "True"
            // reads back as index 1.
            m_layout = Layout({ Bool("o", 0, 0) });
        }

        //! Begins a shader over the one-option layout and opens the test back end's API.
        void Start(ShaderAssetCreator& creator)
        {
            // A random id per call keeps the shaders built within one test from sharing an asset
            // id.
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name("shader"));
            // The fixture holds the layout as const while the creator takes a pointer to
            // non-const, so the cast passes on the same object rather than a copy. A second
            // intrusive_ptr made from the raw pointer is fine because the reference count lives in
            // the object itself.
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(m_layout.get())));
            // The API stays open on return, so a test can go straight to BeginSupervariant.
            creator.BeginAPI(VQ::Crc32(RpiTest::TestApiType));
        }

        //! Fills the open supervariant with everything but the given root variant.
        void Fill(ShaderAssetCreator& creator, Asset<ShaderVariantAsset> root)
        {
            creator.SetSrgLayoutList({});
            creator.SetPipelineLayout(VQ::RHI::PipelineLayoutDescriptor::Create());
            creator.SetShaderStageAttributeMapList(AttributeMaps());
            // The root goes last so that a null one, which is reported right here, cannot cause
            // the setters above to be refused. After a first error the creator rejects further
            // steps.
            creator.SetRootShaderVariantAsset(root);
        }

        // Builds an input contract from pairs of semantic text and optional flag. Digits at the
        // end of the text become the semantic index: "POSITION" gives POSITION0 and "POSITION1"
        // gives index 1.
        static ShaderInputContract Channels(std::initializer_list<std::pair<const char*, bool>> channels)
        {
            ShaderInputContract contract;
            for (const auto& [semantic, optional] : channels)
            {
                // The reference is valid only until the next emplace_back, which may move the
                // elements, so each channel is filled in completely within its own pass.
                ShaderInputContract::StreamChannelInfo& channel = contract.m_streamChannels.emplace_back();
                channel.m_semantic = VQ::RHI::ShaderSemantic(std::string_view(semantic));
                channel.m_componentCount = 3;
                channel.m_isOptional = optional;
            }
            return contract;
        }

        ShaderOptionGroup::LayoutPtr m_layout;
    };

    // Each case breaks one ordering rule, and its steps run right after Start, with an API open
    // and no supervariant begun.
    TEST_F(ShaderAssetCreatorTest, SupervariantsOpenInOrderInsideAnApi)
    {
        using Steps = std::function<void(ShaderAssetCreator&)>;
        struct Case
        {
            const char* m_what;
            Steps m_steps;
            const char* m_error;
        };
        const Case cases[] = {
            { "a named first supervariant", [](ShaderAssetCreator& c) { c.BeginSupervariant(VQ::Name("Foo")); },
                "ShaderAsset: The first supervariant must be nameless. Name [Foo] is invalid" },
            { "a second nameless one",
                [this](ShaderAssetCreator& c)
                {
                    // The first nameless supervariant is added and closed properly, so the error
                    // can only come from the second. That is also why the message counts 1
                    // supervariant so far.
                    AddSupervariant(c, "");
                    c.BeginSupervariant(VQ::Name());
                },
                "ShaderAsset: Only the first supervariant can be nameless. So far there are 1 supervariants" },
            { "after the API ended",
                [](ShaderAssetCreator& c)
                {
                    // Ending an API that holds no supervariants is accepted; the one error
                    // expected here comes from the late BeginSupervariant.
                    c.EndAPI();
                    c.BeginSupervariant(VQ::Name("Late"));
                },
                "ShaderAsset: Can not begin supervariant with name [Late] because this function must be called between BeginAPI()/EndAPI()" },
            { "while one is open",
                [](ShaderAssetCreator& c)
                {
                    c.BeginSupervariant(VQ::Name());
                    c.BeginSupervariant(VQ::Name("Foo"));
                },
                "ShaderAsset: Call EndSupervariant() before calling BeginSupervariant again." },
            { "ending none", [](ShaderAssetCreator& c) { c.EndSupervariant(); }, "ShaderAsset: Can not end a supervariant that has not started" },
            { "ending the API with one open",
                [](ShaderAssetCreator& c)
                {
                    c.BeginSupervariant(VQ::Name());
                    c.EndAPI();
                },
                "ShaderAsset: EndSupervariant() must be called before calling EndAPI()" },
        };
        for (const Case& c : cases)
        {
            // Without this, the messages of earlier cases would still be in the trace and the
            // exact comparison below would fail from the second case on.
            m_trace.Clear();
            ShaderAssetCreator creator;
            Start(creator);
            c.m_steps(creator);
            // The whole list is compared, so an extra message fails the case just as a missing or
            // reworded one does.
            EXPECT_EQ(m_trace.Errors(), Calls{ c.m_error }) << c.m_what;
            EXPECT_EQ(creator.GetErrorCount(), 1) << c.m_what;
            Asset<ShaderAsset> shader;
            EXPECT_FALSE(creator.End(shader)) << c.m_what;
            // A failed End must also leave the caller's handle empty, not pointing at a half-built
            // shader.
            EXPECT_FALSE(shader) << c.m_what;
        }
    }

    // Calls each setter with an API open but no supervariant. The setters share one message that
    // ends in the name of the refused call.
    TEST_F(ShaderAssetCreatorTest, SupervariantStepsNeedAnOpenSupervariant)
    {
        using Step = std::function<void(ShaderAssetCreator&)>;
        // The text in each pair is also the end of the expected message, so it must match the
        // method name exactly.
        const std::pair<const char*, Step> steps[] = {
            { "SetSrgLayoutList", [](ShaderAssetCreator& c) { c.SetSrgLayoutList({}); } },
            { "SetPipelineLayout", [](ShaderAssetCreator& c) { c.SetPipelineLayout(VQ::RHI::PipelineLayoutDescriptor::Create()); } },
            { "SetInputContract", [](ShaderAssetCreator& c) { c.SetInputContract({}); } },
            { "SetOutputContract", [](ShaderAssetCreator& c) { c.SetOutputContract({}); } },
            { "SetRenderStates", [](ShaderAssetCreator& c) { c.SetRenderStates({}); } },
            { "SetShaderStageAttributeMapList", [](ShaderAssetCreator& c) { c.SetShaderStageAttributeMapList({}); } },
            { "SetRootShaderVariantAsset", [this](ShaderAssetCreator& c) { c.SetRootShaderVariantAsset(RootVariant()); } },
            { "SetUseSpecializationConstants", [](ShaderAssetCreator& c) { c.SetUseSpecializationConstants(true); } },
        };
        for (const auto& [name, step] : steps)
        {
            m_trace.Clear();
            // A new creator per step is required: once one has an error it answers later calls
            // with "Cannot continue building" instead of the message under test.
            ShaderAssetCreator creator;
            Start(creator);
            step(creator);
            EXPECT_EQ(m_trace.Errors(), Calls{ std::string("ShaderAsset: BeginSupervariant() should be called first before calling ") + name });
        }
    }

    // Separates mistakes caught by the setter from those found only when the supervariant ends. A
    // setter error shows as two messages, its own and then the refusal by EndSupervariant; a
    // mistake found at the end shows as one.
    TEST_F(ShaderAssetCreatorTest, ASupervariantIsCheckedWhenItEnds)
    {
        // The handle points at a real object that was never finished, so it is not null but not
        // ready either. SetRootShaderVariantAsset accepts it, and the check at the end rejects it.
        Asset<ShaderVariantAsset> notReady(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), new ShaderVariantAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        using Step = std::function<void(ShaderAssetCreator&)>;
        struct Case
        {
            const char* m_what;
            Step m_fill;
            // A list rather than one string, because mistakes caught in a setter are followed by a
            // second message when EndSupervariant refuses to go on.
            Calls m_errors;
        };
        const Case cases[] = {
            { "no root variant", [this](ShaderAssetCreator& c) { Fill(c, {}); },
                { "ShaderAsset: Invalid root variant", "ShaderAsset: Cannot continue building ShaderAsset because 1 error(s) reported" } },
            { "a root variant still loading", [&](ShaderAssetCreator& c) { Fill(c, notReady); },
                { "ShaderAsset: The current supervariant [], is missing the root ShaderVariantAsset" } },
            { "no pipeline layout",
                [this](ShaderAssetCreator& c)
                {
                    Fill(c, RootVariant());
                    // Replaces the valid layout set by Fill. The setter takes null without a word,
                    // so the single error comes from EndSupervariant.
                    c.SetPipelineLayout(nullptr);
                },
                { "ShaderAsset: PipelineLayoutDescriptor not specified." } },
            { "a semantic twice, once optional",
                [this](ShaderAssetCreator& c)
                {
                    Fill(c, RootVariant());
                    // The two POSITION channels are not neighbours and differ in their optional
                    // flag, so the check has to compare across the whole list and by semantic
                    // alone.
                    c.SetInputContract(Channels({ { "POSITION", false }, { "NORMAL", false }, { "POSITION", true } }));
                },
                { "ShaderAsset: Input stream channel [POSITION0] appears multiple times. For supervariant with name []" } },
            { "a root variant without functions", [this](ShaderAssetCreator& c) { Fill(c, RootVariant({})); },
                { "ShaderAsset: Invalid pipelineStateType for supervariant []" } },
            { "a layout that cannot be finalized",
                [this](ShaderAssetCreator& c)
                {
                    Fill(c, RootVariant());
                    ShaderResourceGroupLayoutList layouts;
                    layouts.push_back(SrgLayout("Good", 0));
                    // The null entry follows a good one, so the list must be checked past its
                    // first element. The name in the message is blank because there is no layout
                    // to take it from.
                    layouts.push_back(nullptr);
                    c.SetSrgLayoutList(layouts);
                },
                { "ShaderAsset: The current supervariant [], failed to finalize SRG Layout []",
                    "ShaderAsset: Cannot continue building ShaderAsset because 1 error(s) reported" } },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            ShaderAssetCreator creator;
            Start(creator);
            creator.BeginSupervariant(VQ::Name());
            c.m_fill(creator);
            EXPECT_FALSE(creator.EndSupervariant()) << c.m_what;
            EXPECT_EQ(m_trace.Errors(), c.m_errors) << c.m_what;
        }

        // Distinct semantics pass, and the finished supervariant holds them.
        ShaderAssetCreator creator;
        Start(creator);
        creator.BeginSupervariant(VQ::Name());
        Fill(creator, RootVariant());
        // Same semantic name but index 0 against index 1, so these do not count as duplicates.
        creator.SetInputContract(Channels({ { "POSITION", false }, { "POSITION1", false } }));
        EXPECT_TRUE(creator.EndSupervariant());
        Asset<ShaderAsset> shader;
        // ASSERT rather than EXPECT, because the next line dereferences the shader and must not
        // run if the build failed.
        ASSERT_TRUE(creator.End(shader));
        EXPECT_EQ(shader->GetInputContract().m_streamChannels.size(), 2u);
    }

    // End may be called while a supervariant and its API are still open. It then applies the
    // checks of EndSupervariant itself.
    TEST_F(ShaderAssetCreatorTest, TheEndChecksASupervariantLeftOpen)
    {
        Asset<ShaderVariantAsset> notReady(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), new ShaderVariantAsset(), VQ::Data::AssetLoadBehavior::PreLoad);
        {
            // Left open without its root variant: the shader would have none to draw with.
            ShaderAssetCreator creator;
            Start(creator);
            creator.BeginSupervariant(VQ::Name());
            Fill(creator, notReady);
            Asset<ShaderAsset> shader;
            EXPECT_FALSE(creator.End(shader));
            EXPECT_FALSE(shader);
            EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderAsset: The current supervariant [], is missing the root ShaderVariantAsset" });
        }
        {
            // Left open whole: it is finished as EndSupervariant would have, so a compute shader says so.
            m_trace.Clear();
            ShaderAssetCreator creator;
            Start(creator);
            creator.BeginSupervariant(VQ::Name());
            Fill(creator, RootVariant({ ShaderStage::Compute }));
            Asset<ShaderAsset> shader;
            ASSERT_TRUE(creator.End(shader));
            // The pipeline type comes from the stages of the root variant, so Dispatch shows that
            // the open supervariant was really processed and not just dropped.
            EXPECT_EQ(shader->GetPipelineStateType(), VQ::RHI::PipelineStateType::Dispatch);
            EXPECT_EQ(m_trace.Errors(), Calls{});
        }
    }

    // The first finished supervariant fixes the pipeline type and later ones must agree. The test
    // then uses the failed creator to show how errors stick and how Begin clears them.
    TEST_F(ShaderAssetCreatorTest, AllSupervariantsShareThePipelineKind)
    {
        ShaderAssetCreator creator;
        Start(creator);
        AddSupervariant(creator, "", {}, { ShaderStage::Compute });
        creator.BeginSupervariant(VQ::Name("Foo"));
        Fill(creator, RootVariant({ ShaderStage::Vertex }));
        EXPECT_FALSE(creator.EndSupervariant());
        // The message prints the types as numbers: [1] belongs to the compute supervariant added
        // first, [0] to the vertex one named Foo.
        EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderAsset: All supervariants must be of the same pipelineStateType. Current pipelineStateType is [1], "
                                           "but for supervariant [Foo] the pipelineStateType is [0]" });

        // After the first error every step is refused, and the refusal is reported once.
        m_trace.Clear();
        creator.SetName(VQ::Name("other"));
        creator.EndAPI();
        EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderAsset: Cannot continue building ShaderAsset because 1 error(s) reported" });
        // The refusal counts as an error too, but once: SetName raises the count from 1 to 2 and
        // EndAPI adds nothing.
        EXPECT_EQ(creator.GetErrorCount(), 2);
        Asset<ShaderAsset> shader;
        EXPECT_FALSE(creator.End(shader));

        // An end refused by errors leaves the creator begun; a new Begin says so and starts afresh.
        m_trace.Clear();
        creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping, so the comma inside Calls would otherwise split the macro argument.
        EXPECT_EQ(m_trace.Asserts(), (Calls{ "Begin() was already called", "Asset should be null at Begin()" }));
        EXPECT_EQ(creator.GetErrorCount(), 0);

        const struct
        {
            // An initializer_list does not own its elements. They live as long as kinds because
            // the structs are aggregates initialized directly from braces; giving the struct a
            // constructor would end that.
            std::initializer_list<ShaderStage> m_stages;
            VQ::RHI::PipelineStateType m_type;
        } kinds[] = {
            { { ShaderStage::Vertex, ShaderStage::Fragment }, VQ::RHI::PipelineStateType::Draw },
            { { ShaderStage::Compute }, VQ::RHI::PipelineStateType::Dispatch },
            { { ShaderStage::RayTracing }, VQ::RHI::PipelineStateType::RayTracing },
        };
        for (const auto& kind : kinds)
        {
            ShaderAssetCreator fresh;
            Start(fresh);
            AddSupervariant(fresh, "", {}, kind.m_stages);
            Asset<ShaderAsset> built;
            ASSERT_TRUE(fresh.End(built));
            EXPECT_EQ(built->GetPipelineStateType(), kind.m_type);
        }
    }

    // Covers what End does for the shader as a whole: it refuses one without API data, looks for
    // the entry of the active back end, and keeps the draw list name and option defaults.
    TEST_F(ShaderAssetCreatorTest, TheEndSelectsTheApiAndStoresTheDefaults)
    {
        {
            ShaderAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            Asset<ShaderAsset> shader;
            EXPECT_FALSE(creator.End(shader));
            EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderAsset: Empty shader data. Check that a valid RHI is enabled for this platform." });
        }
        {
            m_trace.Clear();
            // With the back end on, End looks for the entry of the test API. The shader below is
            // built for the other API alone, so the lookup fails and finalizing fails with it.
            UseBackEnd(true);
            ShaderAssetCreator creator;
            creator.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
            creator.SetName(VQ::Name("shader"));
            creator.SetShaderOptionGroupLayout(VQStd::intrusive_ptr<ShaderOptionGroupLayout>(const_cast<ShaderOptionGroupLayout*>(m_layout.get())));
            creator.BeginAPI(VQ::Crc32(RpiTest::OtherApiType));
            AddSupervariant(creator, "");
            Asset<ShaderAsset> shader;
            EXPECT_FALSE(creator.End(shader));
            EXPECT_EQ(m_trace.Errors(),
                (Calls{ "ShaderAsset: Could not find shader for API Test in shader shader", "ShaderAsset: Failed to finalize the ShaderAsset." }));
            // Turned off again so that the rest of the test runs in the state it started with.
            UseBackEnd(false);
        }

        m_trace.Clear();
        ShaderAssetCreator creator;
        Start(creator);
        // Defaults belong to the shader, not to a supervariant, so they can be set before any is
        // begun. The option layout given in Start is what the name is looked up in.
        creator.SetShaderOptionDefaultValue(VQ::Name("o"), VQ::Name("True"));
        EXPECT_EQ(m_trace.Errors(), Calls{});
        creator.SetShaderOptionDefaultValue(VQ::Name("missing"), VQ::Name("True"));
        EXPECT_EQ(m_trace.Errors(),
            (Calls{ "ShaderOption: ShaderOption 'missing' does not exist", "ShaderAsset: Could not set shader option 'missing'." }));
        // Two messages but a count of one: the first is raised by ShaderOption, and only the
        // creator's own message adds to its count.
        EXPECT_EQ(creator.GetErrorCount(), 1);

        m_trace.Clear();
        ShaderAssetCreator good;
        Start(good);
        good.SetDrawListName(VQ::Name("forward"));
        good.SetShaderOptionDefaultValue(VQ::Name("o"), VQ::Name("True"));
        AddSupervariant(good, "");
        // End needs no EndAPI.
        Asset<ShaderAsset> shader;
        ASSERT_TRUE(good.End(shader));
        EXPECT_TRUE(shader->IsReady());
        EXPECT_EQ(shader->GetDrawListName().GetStringView(), "forward");
        EXPECT_EQ(shader->GetDefaultShaderOptions().GetValue(VQ::Name("o")).GetIndex(), 1u);
        EXPECT_EQ(m_trace.Errors(), Calls{});

        // A finished creator begins again without complaint.
        good.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        // A successful End resets the creator, unlike one refused by errors, after which Begin
        // raises two asserts.
        EXPECT_EQ(m_trace.Asserts(), Calls{});
    }

    // Opens a supervariant, then begins eight more APIs before filling it. The contents must still
    // land in the test API's entry.
    TEST_F(ShaderAssetCreatorTest, ASupervariantLeftOpenAcrossApisStaysWithItsApi)
    {
        ShaderAssetCreator creator;
        Start(creator);
        creator.BeginSupervariant(VQ::Name());
        for (uint32_t api = 1; api <= 8; ++api)
        {
            // Adding this many entries would make a container that moves its elements on growth do
            // so. A plain address kept for the open supervariant would then go stale, and one
            // looked up through the newest API would be the wrong one.
            creator.BeginAPI(VQ::Crc32(api));
        }
        Fill(creator, RootVariant());
        EXPECT_TRUE(creator.EndSupervariant());
        UseBackEnd(true);
        Asset<ShaderAsset> shader;
        ASSERT_TRUE(creator.End(shader));
        // Selecting the test API and finding exactly one supervariant there shows that Fill did
        // not write into one of the eight later entries.
        EXPECT_EQ(static_cast<uint32_t>(shader->GetCurrentShaderApiData().m_APIType), RpiTest::TestApiType);
        EXPECT_EQ(shader->GetCurrentShaderApiData().m_supervariants.size(), 1u);
        EXPECT_EQ(m_trace.Errors(), Calls{});
    }

    // Clone copies the entries whose API matches a given platform and swaps in new root variants
    // by supervariant name and API. A root that is not supplied keeps the source's one and gives a
    // warning.
    TEST_F(ShaderAssetCreatorTest, ACloneKeepsTheGivenPlatformsWithTheirNewRoots)
    {
        const Asset<ShaderAsset> source = Shader(m_layout, { "", "Foo" });
        ASSERT_TRUE(source);
        const Asset<ShaderVariantAsset> newDefault = RootVariant();
        const Asset<ShaderVariantAsset> newFoo = RootVariant();
        // The platform list holds raw pointers and owns nothing, so the platform objects must
        // outlive the Clone calls that use them.
        TestPlatform testPlatform(RpiTest::TestApiType);
        const VQStd::vector<VQ::RHI::ShaderPlatformInterface*> platforms{ &testPlatform };

        ShaderAssetCreator creator;
        // The default supervariant gets a root for the test API, but Foo gets one only for the
        // other API, which is not among the platforms. So the clone should hold newDefault and,
        // for Foo, the old root.
        const VQStd::vector<ShaderAssetCreator::ShaderSupervariant> supervariants{
            { VQ::Name(), { { VQ::Crc32(RpiTest::TestApiType), newDefault } } },
            { VQ::Name("Foo"), { { VQ::Crc32(RpiTest::OtherApiType), newFoo } } },
        };
        UseBackEnd(true);
        // The source was built before the back end was switched on, so its API data is selected
        // again before its root is read for the later comparison.
        ASSERT_TRUE(source->SelectShaderApiData());
        const VQ::Data::AssetId oldFoo = source->GetRootVariantAsset(SupervariantIndex(1u)).GetId();
        creator.Clone(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), *source.Get(), supervariants, platforms);
        EXPECT_EQ(m_trace.Warnings(), Calls{ "ShaderAsset: Failed to find root shader variant asset for API [1413829460] Supervariant [Foo]" });
        Asset<ShaderAsset> clone;
        ASSERT_TRUE(creator.End(clone));
        EXPECT_EQ(clone->GetName().GetStringView(), "shader");
        EXPECT_EQ(clone->GetDrawListName().GetStringView(), "forward");
        EXPECT_EQ(clone->GetPipelineStateType(), VQ::RHI::PipelineStateType::Draw);
        EXPECT_EQ(clone->GetShaderOptionGroupLayout(), source->GetShaderOptionGroupLayout());
        EXPECT_EQ(static_cast<uint32_t>(clone->GetCurrentShaderApiData().m_APIType), RpiTest::TestApiType);
        EXPECT_EQ(clone->GetRootVariantAsset(DefaultSupervariantIndex).Get(), newDefault.Get());
        EXPECT_EQ(clone->GetRootVariantAsset(SupervariantIndex(1u)).GetId(), oldFoo);

        struct Case
        {
            const char* m_what;
            VQStd::vector<ShaderAssetCreator::ShaderSupervariant> m_supervariants;
            const char* m_error;
        };
        // The source has two supervariants, so the list must have two records and must name both.
        // An empty root list is only worth a warning, as for Foo in the last case, while an entry
        // with a null root is an error.
        const Case cases[] = {
            { "one record short", { { VQ::Name(), {} } }, "ShaderAsset: Incorrect number of supervariants provided to ShaderAssetCreator::Clone" },
            { "a name the source lacks", { { VQ::Name(), {} }, { VQ::Name("Bar"), {} } }, "ShaderAsset: Failed to find supervariant [Foo]" },
            { "a new root that holds no variant",
                { { VQ::Name(), { { VQ::Crc32(RpiTest::TestApiType), Asset<ShaderVariantAsset>() } } }, { VQ::Name("Foo"), {} } },
                "ShaderAsset: The current supervariant [], is missing the root ShaderVariantAsset" },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            ShaderAssetCreator failing;
            failing.Clone(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), *source.Get(), c.m_supervariants, platforms);
            // Only errors are compared; the warnings for roots that were not supplied are left out
            // of the check.
            EXPECT_EQ(m_trace.Errors(), Calls{ c.m_error }) << c.m_what;
            Asset<ShaderAsset> none;
            EXPECT_FALSE(failing.End(none)) << c.m_what;
        }

        // An API entry without supervariants is passed over with a warning.
        m_trace.Clear();
        ShaderAssetCreator partial;
        Start(partial);
        // Closes the test API with nothing in it, which leaves an empty entry beside the complete
        // one for the other API.
        ASSERT_TRUE(partial.EndAPI());
        partial.BeginAPI(VQ::Crc32(RpiTest::OtherApiType));
        AddSupervariant(partial, "");
        Asset<ShaderAsset> halfBuilt;
        ASSERT_TRUE(partial.End(halfBuilt));
        TestPlatform otherPlatform(RpiTest::OtherApiType);
        ShaderAssetCreator skipping;
        skipping.Clone(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), *halfBuilt.Get(), { { VQ::Name(), {} } }, { &testPlatform, &otherPlatform });
        // One warning per platform: the test API's entry is empty and is skipped, while the other
        // API's entry is copied with its old root because the record lists no new one.
        EXPECT_EQ(m_trace.Warnings(), (Calls{ "ShaderAsset: Attempting to clone a shader asset that has no supervariants for API [1413829460]",
                                          "ShaderAsset: Failed to find root shader variant asset for API [1330923602] Supervariant []" }));
        // The clone now holds the other API alone. With the back end on, End would look for the
        // test API and fail, as in the test of API selection.
        UseBackEnd(false);
        Asset<ShaderAsset> skipped;
        ASSERT_TRUE(skipping.End(skipped));
        EXPECT_EQ(static_cast<uint32_t>(skipped->GetCurrentShaderApiData().m_APIType), RpiTest::OtherApiType);
        UseBackEnd(true);

        // Platforms the source was not built for leave nothing to finish.
        m_trace.Clear();
        // No entry of the source has this type, so Clone copies nothing and reports no error
        // itself. End then fails just as it does for a creator that never began an API.
        TestPlatform unknown(0x1234u);
        ShaderAssetCreator empty;
        empty.Clone(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), *source.Get(), supervariants, { &unknown });
        Asset<ShaderAsset> none;
        EXPECT_FALSE(empty.End(none));
        EXPECT_EQ(m_trace.Errors(), Calls{ "ShaderAsset: Empty shader data. Check that a valid RHI is enabled for this platform." });
    }

    // The default is set to a known value on the source and read back from the clone, although
    // nothing passed to Clone mentions it.
    TEST_F(ShaderAssetCreatorTest, ACloneKeepsTheSourcesDefaultOptionValues)
    {
        UseBackEnd(true);
        ShaderAssetCreator builder;
        Start(builder);
        builder.SetShaderOptionDefaultValue(VQ::Name("o"), VQ::Name("True"));
        AddSupervariant(builder, "");
        Asset<ShaderAsset> source;
        ASSERT_TRUE(builder.End(source));
        // Checks the starting point first; if the source had not stored the value, the comparisons
        // on the clone would prove nothing.
        ASSERT_EQ(source->GetDefaultShaderOptions().GetValue(VQ::Name("o")).GetIndex(), 1u);

        TestPlatform testPlatform(RpiTest::TestApiType);
        ShaderAssetCreator creator;
        creator.Clone(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), *source.Get(),
            { { VQ::Name(), { { VQ::Crc32(RpiTest::TestApiType), RootVariant() } } } }, { &testPlatform });
        Asset<ShaderAsset> clone;
        ASSERT_TRUE(creator.End(clone)) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_EQ(clone->GetDefaultShaderOptions().GetValue(VQ::Name("o")).GetIndex(), 1u) << "the clone keeps the shader's default";
        // The variant id is built from the whole option group, so this also catches a difference
        // outside the one value read above.
        EXPECT_EQ(clone->GetDefaultShaderOptions().GetShaderVariantId(), source->GetDefaultShaderOptions().GetShaderVariantId());
    }
} // namespace
