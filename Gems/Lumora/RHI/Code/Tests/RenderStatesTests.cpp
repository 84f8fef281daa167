/*
 * Checks the render state structs as overlays, as compared and hashed values, and as reflected
 * data. MergeStateInto copies fields from a source over a target but skips those that hold the
 * invalid value, so GetInvalidRenderStates acts as an empty overlay and a default-constructed
 * state as a full one. Distinct supplies a non-default starting point for the merge, hash and
 * round trip tests. The storage, editor and script tests first register the enums and structs
 * through the fixture, then look up classes or load data.
 */
#include <Lumora/RHI.Reflect/RenderStates.h>

#include "ReflectedRecordTest.h"

#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>

#include <limits>
#include <thread>

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    //! A state whose every field differs from both the default and the invalid value.
    RenderStates Distinct()
    {
        RenderStates states;
        states.m_rasterState.m_cullMode = CullMode::Front;
        states.m_rasterState.m_depthBias = -3;
        states.m_rasterState.m_depthBiasClamp = 0.25f;
        states.m_depthStencilState.m_depth.m_func = ComparisonFunc::Greater;
        states.m_depthStencilState.m_stencil.m_enable = 1;
        states.m_depthStencilState.m_stencil.m_backFace.m_passOp = StencilOp::Replace;
        states.m_blendState.m_independentBlendEnable = 1;
        states.m_blendState.m_targets[6].m_blendOp = BlendOp::Maximum;
        states.m_blendState.m_targets[6].m_writeMask = 0x3;
        states.m_multisampleState = MultisampleState(4, 1);
        states.m_multisampleState.m_customPositions[2] = SamplePosition(3, 12);
        // A count of 3 makes index 2, set just above, the last position in use.
        states.m_multisampleState.m_customPositionsCount = 3;
        return states;
    }

    class RenderStatesTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        // Takes whichever context a test passes, serialize or behavior. Both enum functions are
        // needed: the depth and stencil states hold a ComparisonFunc, which only the sampler
        // function registers.
        void ReflectAll(VQ::ReflectContext* context)
        {
            ReflectRenderStateEnums(context);
            ReflectSamplerStateEnums(context);
            RasterState::Reflect(context);
            StencilOpState::Reflect(context);
            DepthState::Reflect(context);
            StencilState::Reflect(context);
            DepthStencilState::Reflect(context);
            TargetBlendState::Reflect(context);
            BlendState::Reflect(context);
            MultisampleState::Reflect(context);
            RenderStates::Reflect(context);
        }
    };

    TEST_F(RenderStatesTest, MergingTheInvalidStateChangesNothingAndADefaultStateEverything)
    {
        RenderStates target = Distinct();
        MergeStateInto(GetInvalidRenderStates(), target);
        EXPECT_EQ(target, Distinct());

        // A default field is a set value, not an unset one, so it overwrites: the cull mode Front
        // and the depth bias -3 both go back to their defaults.
        MergeStateInto(RenderStates(), target);
        EXPECT_EQ(target, RenderStates());

        // Source and target are the same object here, so the merge must not depend on them being
        // separate.
        RenderStates self = Distinct();
        MergeStateInto(self, self);
        EXPECT_EQ(self, Distinct());
    }

    TEST_F(RenderStatesTest, AnOverlayChangesExactlyItsSetFields)
    {
        RenderStates overlay = GetInvalidRenderStates();
        overlay.m_rasterState.m_cullMode = CullMode::None;
        overlay.m_multisampleState.m_customPositions[3].m_y = 5; // x stays 16: unset
        // Assigning a default target turns all fields of slot 5 from unset to set, so the whole
        // slot is copied. Slot 6 stays invalid in the overlay, and the target keeps its Maximum
        // operation and 0x3 write mask there.
        overlay.m_blendState.m_targets[5] = TargetBlendState();
        overlay.m_blendState.m_targets[5].m_blendDest = BlendFactor::ColorDestInverse;

        RenderStates target = Distinct();
        target.m_multisampleState.m_customPositions[3] = SamplePosition(7, 9);
        RenderStates expected = target;
        MergeStateInto(overlay, target);

        expected.m_rasterState.m_cullMode = CullMode::None;
        // The two coordinates merge separately: (7, 9) overlaid with (16, 5) gives (7, 5).
        expected.m_multisampleState.m_customPositions[3].m_y = 5;
        expected.m_blendState.m_targets[5] = overlay.m_blendState.m_targets[5];
        EXPECT_EQ(target, expected);
        EXPECT_EQ(target.m_blendState.m_independentBlendEnable, 1u);
        EXPECT_EQ(target.m_multisampleState.m_samples, 4u);
    }

    TEST_F(RenderStatesTest, OnlyTheLargestValuesAreUnset)
    {
        RasterState source = GetInvalidRasterState();
        RasterState target;
        target.m_depthBias = 6;
        // The largest int32_t means unset for the depth bias, so the target keeps its 6. The
        // largest finite float does the same for the clamp, which stays 0.
        source.m_depthBias = std::numeric_limits<int32_t>::max();
        source.m_depthBiasClamp = std::numeric_limits<float>::max();
        // Infinity lies beyond the largest finite float and is not the unset marker, so it is
        // copied like an ordinary value.
        source.m_depthBiasSlopeScale = std::numeric_limits<float>::infinity();
        MergeStateInto(source, target);
        EXPECT_EQ(target.m_depthBias, 6);
        EXPECT_EQ(target.m_depthBiasClamp, 0.0f);
        EXPECT_EQ(target.m_depthBiasSlopeScale, std::numeric_limits<float>::infinity());

        MultisampleState samples(2, 0);
        MultisampleState overlay = GetInvalidMultisampleState();
        // 0xFFFF marks the sample count as unset, so the 2 samples survive the merge.
        overlay.m_samples = 0xFFFF;
        MergeStateInto(overlay, samples);
        EXPECT_EQ(samples.m_samples, 2u);
    }

    TEST_F(RenderStatesTest, StatesCompareAndHashByBytes)
    {
        RenderStates a;
        RenderStates b;
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.GetHash(3), b.GetHash(3));
        // Negative zero equals the default 0.0f as a number but differs in its sign bit, so a
        // comparison by bytes tells the states apart and the hash changes with it.
        b.m_rasterState.m_depthBiasClamp = -0.0f;
        EXPECT_NE(a, b);
        EXPECT_NE(a.GetHash(0), b.GetHash(0));

        MultisampleState c(2, 0);
        c.m_customPositionsCount = 2;
        MultisampleState d = c;
        d.m_customPositions[9] = SamplePosition(1, 1); // past the count, compared all the same
        EXPECT_NE(c, d);
        EXPECT_NE(Distinct().GetHash(0), RenderStates().GetHash(0));
    }

    TEST_F(RenderStatesTest, DepthCreatorsAndInvalidSamplePositions)
    {
        // Disabling clears the depth enable flag but leaves the write mask at All and the function
        // at Less. CreateDepth uses LessEqual, so it is not the disabled state with the flag
        // switched on.
        const DepthStencilState disabled = DepthStencilState::CreateDisabled();
        EXPECT_EQ(disabled.m_depth.m_enable, 0u);
        EXPECT_EQ(disabled.m_depth.m_writeMask, DepthWriteMask::All);
        EXPECT_EQ(disabled.m_depth.m_func, ComparisonFunc::Less);
        EXPECT_EQ(disabled.m_stencil, StencilState());
        EXPECT_EQ(disabled.m_stencil.m_readMask, 0xFFu);
        EXPECT_EQ(disabled.m_stencil.m_frontFace.m_func, ComparisonFunc::Always);
        EXPECT_EQ(DepthStencilState::CreateDepth().m_depth.m_func, ComparisonFunc::LessEqual);
        EXPECT_EQ(DepthStencilState::CreateReverseDepth().m_depth.m_func, ComparisonFunc::GreaterEqual);

        // 16 is the coordinate that marks an unset position, so passing it to the constructor
        // raises an assert. Construction still finishes, and the second position built in the
        // comparison below accounts for the second message.
        const SamplePosition position(16, 3);
        EXPECT_EQ(position, SamplePosition(16, 3));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>(2, "Invalid sample custom position (16, 3)")));
    }

    TEST_F(RenderStatesTest, InvalidStatesAreBuiltOnceAcrossThreads)
    {
        const RenderStates* seen[4] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
        {
            // The index is captured by value because the loop goes on changing it. Each thread
            // writes its own slot, so the array needs no lock.
            threads.emplace_back([&seen, i] { seen[i] = &GetInvalidRenderStates(); });
        }
        for (std::thread& thread : threads)
        {
            // Joining comes before the reads below, so the pointers written by the threads are
            // visible here.
            thread.join();
        }
        for (const RenderStates* states : seen)
        {
            // Equal addresses show that the calls returned one shared object, not merely equal
            // copies.
            EXPECT_EQ(states, seen[0]);
        }
        EXPECT_EQ(seen[0]->m_blendState.m_targets[7], GetInvalidTargetBlendState());
        EXPECT_EQ(seen[0]->m_depthStencilState.m_stencil.m_backFace, GetInvalidStencilOpState());
    }

    TEST_F(RenderStatesTest, StoredLayouts)
    {
        // A new context shows that reflecting MultisampleState alone also registers
        // SamplePosition, whose id is looked up below. ReflectAll relies on this, as it makes no
        // separate call for SamplePosition.
        VQ::SerializeContext fresh{ true, false };
        MultisampleState::Reflect(&fresh);
        EXPECT_NE(fresh.FindClassData(VQ::Uuid::CreateString("{8CCB872A-2CC3-4898-AB9E-C12517AC1FB8}")), nullptr);
        ReflectAll(&m_serialize);
        struct Case
        {
            const char* m_id;
            ClassLayout m_layout;
        };
        // Ids, class names, versions and field names are written out, so a change to the stored
        // form fails here even if the C++ code still builds. Stored names can differ from the
        // members: m_func of DepthState is stored as compareFunc.
        const Case cases[] = {
            { "{57D4BE50-EBE2-4ABE-90A4-C99BF2EA43FB}", { "RasterState", 1, { "depthBias", "depthBiasClamp", "depthBiasSlopeScale", "fillMode",
                "cullMode", "multisampleEnable", "depthClipEnable", "conservativeRasterEnable", "forcedSampleCount" } } },
            { "{6B0894AA-7FE9-4EB0-8171-FF0872CB9B7F}", { "StencilOpState", 1, { "failOp", "depthFailOp", "passOp", "func" } } },
            { "{5F321456-052F-41F1-BD35-2D34CB26DD9D}", { "DepthState", 1, { "enable", "writeMask", "compareFunc" } } },
            { "{098EAE83-A3F3-4270-B7AC-ACD11366BBB9}", { "StencilState", 1, { "enable", "readMask", "writeMask", "frontFace", "backFace" } } },
            { "{8AB45110-0727-4923-8098-B9926C1789FE}", { "DepthStencilState", 1, { "depth", "stencil" } } },
            { "{2CDF00FE-614D-44FC-929F-E6B50C348578}", { "TargetBlendState", 1, { "enable", "blendSource", "blendDest", "blendOp",
                "blendAlphaSource", "blendAlphaDest", "blendAlphaOp", "writeMask" } } },
            { "{EDB2333A-EF10-4A98-A157-B204E90FA179}", { "BlendState", 1, { "alphaToCoverageEnable", "independentBlendEnable", "targets" } } },
            { "{8CCB872A-2CC3-4898-AB9E-C12517AC1FB8}", { "SamplePosition", 1, { "x", "y" } } },
            { "{7673D8D8-C3DB-462A-A155-CFE1D2331397}", { "MultisampleState", 1, { "samples", "quality", "customPositions", "customPositionsCount" } } },
            { "{521D72D5-DD69-4380-B637-9CC3D8479D2B}", { "RenderStates", 1, { "rasterState", "multisampleState", "depthStencilState", "blendState" } } },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Layout(VQ::Uuid::CreateString(c.m_id)), c.m_layout);
        }
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(RenderStatesTest, StatesSurviveStreamsAndJson)
    {
        ReflectAll(&m_serialize);
        const RenderStates states = Distinct();
        for (const RenderStates& loaded : RoundTrips(states))
        {
            EXPECT_EQ(loaded, states);
        }
        RenderStates fromJson;
        EXPECT_TRUE(LoadJson(StoreJson(states), fromJson));
        EXPECT_EQ(fromJson, states);

        // A hand-written overlay: fields not given keep their values.
        RenderStates overlay = GetInvalidRenderStates();
        // The enum values are given by name, so loading depends on the names registered by
        // ReflectAll. Since the overlay starts out invalid, only these two fields are set, and the
        // merge changes Front to None and Greater to GreaterEqual.
        EXPECT_TRUE(LoadJson(R"({"rasterState": {"cullMode": "None"}, "depthStencilState": {"depth": {"compareFunc": "GreaterEqual"}}})", overlay));
        RenderStates target = Distinct();
        MergeStateInto(overlay, target);
        RenderStates expected = Distinct();
        expected.m_rasterState.m_cullMode = CullMode::None;
        expected.m_depthStencilState.m_depth.m_func = ComparisonFunc::GreaterEqual;
        EXPECT_EQ(target, expected);
    }

    TEST_F(RenderStatesTest, EditorAndScriptsSeeTheStates)
    {
        // The second flag asks for edit data, which the context of the layout test is created
        // without.
        VQ::SerializeContext withEdit{ true, true };
        ReflectAll(&withEdit);
        const VQ::Serialize::ClassData* raster = withEdit.FindClassData(VQ::VqTypeInfo<RasterState>::Uuid());
        ASSERT_TRUE(raster && raster->m_editData);
        std::vector<std::string> fillModes;
        for (const VQ::Edit::ElementData& element : raster->m_editData->m_elements)
        {
            if (element.m_name && std::string(element.m_name) == "Fill Mode")
            {
                for (const auto& [id, attribute] : element.m_attributes)
                {
                    using Values = VQStd::vector<VQ::Edit::EnumConstant<unsigned int>>;
                    // An element carries attributes of several kinds, and the cast gives null for
                    // those that are not a list of enum constants. If the list were stored with
                    // another underlying type than unsigned int, nothing would be collected and
                    // the comparison below would fail.
                    if (auto* values = VQ::RttiCast<VQ::AttributeData<Values>>(attribute))
                    {
                        for (const auto& value : values->Get(nullptr))
                        {
                            // Number and label are joined into one string, so 0 and Solid become
                            // "0Solid" and a single comparison covers values, labels and order.
                            fillModes.push_back(std::to_string(value.m_storedValue) + value.m_description.c_str());
                        }
                    }
                }
            }
        }
        EXPECT_EQ(fillModes, (std::vector<std::string>{ "0Solid", "1Wireframe", "2Invalid" }));

        VQ::BehaviorContext behavior;
        ReflectAll(&behavior);
        VQ::BehaviorClass* depthStencil = behavior.FindClassByReflectedName("DepthStencilState");
        ASSERT_NE(depthStencil, nullptr);
        EXPECT_NE(depthStencil->FindPropertyByReflectedName("depth"), nullptr);
        EXPECT_NE(depthStencil->FindPropertyByReflectedName("stencil"), nullptr);
        // Creates the object as a script would, through the behavior class. The validity check has
        // to precede the cast of the raw address, and the object must go back to Destroy of the
        // same class.
        VQ::BehaviorObject created = depthStencil->Create();
        ASSERT_TRUE(created.IsValid());
        EXPECT_EQ(*static_cast<DepthStencilState*>(created.m_address), DepthStencilState());
        depthStencil->Destroy(created);
        EXPECT_NE(behavior.FindClassByReflectedName("RenderStates"), nullptr);
    }
} // namespace
