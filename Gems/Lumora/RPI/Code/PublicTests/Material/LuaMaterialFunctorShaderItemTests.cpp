/*
 * Runs small Lua scripts against shader items and their render state overrides, then checks the
 * C++ state they leave behind and the exact trace messages. A test creates shaders, builds a
 * runtime configuration from a handling number, dependency flags and an optional property layout,
 * and joins a shader and the configuration in an item. Process hands that item to a script; the
 * checks then read the shader, its overlay record and m_trace. Overlay, trace and the static
 * scratch record keep their contents between script runs, so the table loops reset the overlay and
 * the trace where a leftover would blur the next case.
 */
#include "LuaFunctorTestFixture.h"

#include <Lumora/RPI.Public/Material/LuaMaterialFunctorRuntimeConfiguration.h>

#include <RHI/TestRhiSystem.h>

#include <VqCore/RTTI/BehaviorClass.h>

#include <cfloat>
#include <functional>

namespace
{
    using namespace VQ::RPI;
    using LuaMaterialFunctorAPI::CommonRuntimeConfiguration;
    using LuaMaterialFunctorAPI::ShaderItem;
    using Calls = std::vector<std::string>;

    // Lets the tables give the handling as a plain number. In the handling test below, 0 refuses
    // the change with an error, 1 allows it with a warning and 2 allows it silently. The cast
    // checks no range.
    MaterialPropertyPsoHandling Handling(uint32_t value)
    {
        return static_cast<MaterialPropertyPsoHandling>(value);
    }

    // Adds the two reflected classes under test to the Lua fixture, with helpers to run a script
    // on an item and to reach a shader's overlay.
    class LuaShaderItemTest : public RpiTest::LuaFunctorTest
    {
    protected:
        void SetUp() override
        {
            // The base set-up runs first because m_behavior, Bind and the script helpers belong to
            // the base fixture.
            LuaFunctorTest::SetUp();
            LuaMaterialFunctorAPI::RenderStates::Reflect(&m_behavior);
            ShaderItem::Reflect(&m_behavior);
            Bind();
        }

        //! Runs `body` as the script's Process(item) on the item.
        void Process(ShaderItem& item, const std::string& body)
        {
            // The body is wrapped in a global function, so a later call replaces the earlier
            // definition. A failed ASSERT leaves this helper but not the calling test, which
            // carries on with its own checks. Refused calls are reported through m_trace rather
            // than m_scriptErrors, so a script whose arguments are rejected still passes here and
            // must run to its end.
            ASSERT_TRUE(Run("function Process(item)\n" + body + "\nend")) << FirstScriptError();
            EXPECT_TRUE(CallWith("Process", item)) << FirstScriptError();
            EXPECT_TRUE(m_scriptErrors.empty()) << FirstScriptError();
        }

        // Returns the live record and not a copy: tests assign to it to reset the overlay and see
        // script writes without fetching anything again. The pointer is dereferenced unchecked, so
        // Shaders() has to have created the shader at this index first.
        VQ::RHI::RenderStates& Overlay(uint32_t index = 0) { return *m_shaders[index].GetRenderStatesOverlay(); }

        // Marks the properties whose change affects pipeline state. Configurations take its
        // address, so it is a member and outlives the ones built inside a test. It stays empty
        // except in the handling test, which sets bits 0 and 1.
        MaterialPropertyFlags m_dependencies;
    };

    // Walks a table with a Set and its Clear per row, handles the two-coordinate custom position
    // separately, and last compares the number of reflected methods, so that an operation added
    // without a test shows up.
    TEST_F(LuaShaderItemTest, EveryRenderStateSetWritesItsFieldAndItsClearWritesTheNotSetMarker)
    {
        ShaderCollection& shaders = Shaders();
        // Handling 2 lets writes through without a message, so no property names are needed and
        // the layout can be null.
        CommonRuntimeConfiguration config(Handling(2), &m_dependencies, nullptr);
        ShaderItem item(&shaders[0], &config);

        using Read = std::function<double(const VQ::RHI::RenderStates&)>;
        // Both expected values are doubles so that enums, booleans, integers and floats share one
        // table. A double holds every 32-bit integer exactly, 4294967295 included, so the equality
        // checks lose nothing.
        struct Case
        {
            const char* m_set;
            const char* m_clear;
            Read m_read;
            double m_setValue;
            double m_marker;
        };
        // Widening a float to double is exact, so the marker compares equal. The float inputs 0.5
        // and 1.5 are exact in binary as well; a value such as 0.1 would not match, because its
        // float and double forms differ.
        const double maxFloat = FLT_MAX;
        // A row's set value must differ from its marker, or the Set would leave no trace. For
        // enums the marker is the number after the last real value: cull mode has 0 to 2, so its
        // marker is 3. Indexed blend operations use target 2, so a write that ignored the index
        // and went to target 0 would be noticed.
        const Case cases[] = {
            { "SetMultisampleCount(4)", "ClearMultisampleCount()", [](auto& s) { return s.m_multisampleState.m_samples; }, 4, 65535 },
            { "SetMultisampleQuality(2)", "ClearMultisampleQuality()", [](auto& s) { return s.m_multisampleState.m_quality; }, 2, 65535 },
            { "SetMultisampleCustomPositionCount(5)", "ClearMultisampleCustomPositionCount()",
                [](auto& s) { return s.m_multisampleState.m_customPositionsCount; }, 5, 4294967295.0 },
            { "SetFillMode(1)", "ClearFillMode()", [](auto& s) { return double(s.m_rasterState.m_fillMode); }, 1, 2 },
            { "SetCullMode(0)", "ClearCullMode()", [](auto& s) { return double(s.m_rasterState.m_cullMode); }, 0, 3 },
            { "SetDepthBias(-7)", "ClearDepthBias()", [](auto& s) { return s.m_rasterState.m_depthBias; }, -7, 2147483647 },
            { "SetDepthBiasClamp(0.5)", "ClearDepthBiasClamp()", [](auto& s) { return s.m_rasterState.m_depthBiasClamp; }, 0.5, maxFloat },
            { "SetDepthBiasSlopeScale(1.5)", "ClearDepthBiasSlopeScale()", [](auto& s) { return s.m_rasterState.m_depthBiasSlopeScale; }, 1.5,
                maxFloat },
            { "SetMultisampleEnabled(true)", "ClearMultisampleEnabled()", [](auto& s) { return s.m_rasterState.m_multisampleEnable; }, 1,
                4294967295.0 },
            { "SetDepthClipEnabled(false)", "ClearDepthClipEnabled()", [](auto& s) { return s.m_rasterState.m_depthClipEnable; }, 0,
                4294967295.0 },
            { "SetConservativeRasterEnabled(true)", "ClearConservativeRasterEnabled()",
                [](auto& s) { return s.m_rasterState.m_conservativeRasterEnable; }, 1, 4294967295.0 },
            { "SetForcedSampleCount(8)", "ClearForcedSampleCount()", [](auto& s) { return s.m_rasterState.m_forcedSampleCount; }, 8,
                4294967295.0 },
            { "SetAlphaToCoverageEnabled(true)", "ClearAlphaToCoverageEnabled()", [](auto& s) { return s.m_blendState.m_alphaToCoverageEnable; },
                1, 4294967295.0 },
            { "SetIndependentBlendEnabled(true)", "ClearIndependentBlendEnabled()",
                [](auto& s) { return s.m_blendState.m_independentBlendEnable; }, 1, 4294967295.0 },
            { "SetBlendEnabled(2, true)", "ClearBlendEnabled(2)", [](auto& s) { return s.m_blendState.m_targets[2].m_enable; }, 1, 4294967295.0 },
            { "SetBlendWriteMask(2, 3)", "ClearBlendWriteMask(2)", [](auto& s) { return s.m_blendState.m_targets[2].m_writeMask; }, 3,
                4294967295.0 },
            { "SetBlendSource(2, 4)", "ClearBlendSource(2)", [](auto& s) { return double(s.m_blendState.m_targets[2].m_blendSource); }, 4, 17 },
            { "SetBlendDest(2, 5)", "ClearBlendDest(2)", [](auto& s) { return double(s.m_blendState.m_targets[2].m_blendDest); }, 5, 17 },
            { "SetBlendOp(2, 1)", "ClearBlendOp(2)", [](auto& s) { return double(s.m_blendState.m_targets[2].m_blendOp); }, 1, 5 },
            { "SetBlendAlphaSource(2, 6)", "ClearBlendAlphaSource(2)",
                [](auto& s) { return double(s.m_blendState.m_targets[2].m_blendAlphaSource); }, 6, 17 },
            { "SetBlendAlphaDest(2, 7)", "ClearBlendAlphaDest(2)", [](auto& s) { return double(s.m_blendState.m_targets[2].m_blendAlphaDest); },
                7, 17 },
            { "SetBlendAlphaOp(2, 2)", "ClearBlendAlphaOp(2)", [](auto& s) { return double(s.m_blendState.m_targets[2].m_blendAlphaOp); }, 2,
                5 },
            { "SetDepthEnabled(false)", "ClearDepthEnabled()", [](auto& s) { return s.m_depthStencilState.m_depth.m_enable; }, 0, 4294967295.0 },
            { "SetDepthWriteMask(0)", "ClearDepthWriteMask()", [](auto& s) { return double(s.m_depthStencilState.m_depth.m_writeMask); }, 0,
                2 },
            { "SetDepthComparisonFunc(3)", "ClearDepthComparisonFunc()", [](auto& s) { return double(s.m_depthStencilState.m_depth.m_func); },
                3, 8 },
            { "SetStencilEnabled(true)", "ClearStencilEnabled()", [](auto& s) { return s.m_depthStencilState.m_stencil.m_enable; }, 1,
                4294967295.0 },
            { "SetStencilReadMask(15)", "ClearStencilReadMask()", [](auto& s) { return s.m_depthStencilState.m_stencil.m_readMask; }, 15,
                4294967295.0 },
            { "SetStencilWriteMask(14)", "ClearStencilWriteMask()", [](auto& s) { return s.m_depthStencilState.m_stencil.m_writeMask; }, 14,
                4294967295.0 },
            { "SetStencilFrontFaceFailOp(1)", "ClearStencilFrontFaceFailOp()",
                [](auto& s) { return double(s.m_depthStencilState.m_stencil.m_frontFace.m_failOp); }, 1, 8 },
            { "SetStencilFrontFaceDepthFailOp(2)", "ClearStencilFrontFaceDepthFailOp()",
                [](auto& s) { return double(s.m_depthStencilState.m_stencil.m_frontFace.m_depthFailOp); }, 2, 8 },
            { "SetStencilFrontFacePassOp(3)", "ClearStencilFrontFacePassOp()",
                [](auto& s) { return double(s.m_depthStencilState.m_stencil.m_frontFace.m_passOp); }, 3, 8 },
            { "SetStencilFrontFaceFunc(4)", "ClearStencilFrontFaceFunc()",
                [](auto& s) { return double(s.m_depthStencilState.m_stencil.m_frontFace.m_func); }, 4, 8 },
            { "SetStencilBackFaceFailOp(5)", "ClearStencilBackFaceFailOp()",
                [](auto& s) { return double(s.m_depthStencilState.m_stencil.m_backFace.m_failOp); }, 5, 8 },
            { "SetStencilBackFaceDepthFailOp(6)", "ClearStencilBackFaceDepthFailOp()",
                [](auto& s) { return double(s.m_depthStencilState.m_stencil.m_backFace.m_depthFailOp); }, 6, 8 },
            { "SetStencilBackFacePassOp(7)", "ClearStencilBackFacePassOp()",
                [](auto& s) { return double(s.m_depthStencilState.m_stencil.m_backFace.m_passOp); }, 7, 8 },
            { "SetStencilBackFaceFunc(1)", "ClearStencilBackFaceFunc()",
                [](auto& s) { return double(s.m_depthStencilState.m_stencil.m_backFace.m_func); }, 1, 8 },
        };
        for (const Case& c : cases)
        {
            Overlay() = VQ::RHI::GetInvalidRenderStates();
            // Builds, for example, item:GetRenderStatesOverride():SetCullMode(0). The override is
            // requested afresh for the Set and for the Clear, so the value has to persist in the
            // shader's overlay and not in the script's object.
            Process(item, std::string("item:GetRenderStatesOverride():") + c.m_set);
            EXPECT_EQ(c.m_read(Overlay()), c.m_setValue) << c.m_set;
            // Only that one field moved.
            VQ::RHI::RenderStates expected = Overlay();
            // The copy taken just before holds the record as the Set left it. After the Clear the
            // whole record must equal the not-set one again, so a second field changed by the Set
            // and left alone by the Clear would fail the comparison.
            Process(item, std::string("item:GetRenderStatesOverride():") + c.m_clear);
            EXPECT_EQ(c.m_read(Overlay()), c.m_marker) << c.m_clear;
            EXPECT_EQ(Overlay(), VQ::RHI::GetInvalidRenderStates()) << c.m_clear;
            // Shows that the Set really changed the record; without this, two calls that did
            // nothing could satisfy the whole-record comparison above.
            EXPECT_NE(expected, Overlay()) << c.m_set;
        }

        // The custom positions: a Set writes both coordinates, a Clear puts 16 into both, at that index only.
        Overlay() = VQ::RHI::GetInvalidRenderStates();
        // Two neighbouring positions are written so that clearing position 3 can be seen to leave
        // position 4 at 1 and 2.
        Process(item, "local rs = item:GetRenderStatesOverride()\nrs:SetMultisampleCustomPosition(3, 5, 6)\nrs:SetMultisampleCustomPosition(4, 1, 2)");
        EXPECT_EQ(Overlay().m_multisampleState.m_customPositions[3].m_x, 5);
        EXPECT_EQ(Overlay().m_multisampleState.m_customPositions[3].m_y, 6);
        Process(item, "item:GetRenderStatesOverride():ClearMultisampleCustomPosition(3)");
        EXPECT_EQ(Overlay().m_multisampleState.m_customPositions[3].m_x, 16);
        EXPECT_EQ(Overlay().m_multisampleState.m_customPositions[3].m_y, 16);
        EXPECT_EQ(Overlay().m_multisampleState.m_customPositions[4].m_x, 1);
        EXPECT_EQ(Overlay().m_multisampleState.m_customPositions[4].m_y, 2);
        EXPECT_TRUE(m_trace.Errors().empty());

        // Thirty-seven Set operations, each with its Clear.
        VQ::BehaviorClass* renderStates = m_behavior.FindClassByTypeId(VQ::VqTypeInfo<LuaMaterialFunctorAPI::RenderStates>::Uuid());
        // Stops the test here if the class was not found, since the next lines dereference the
        // pointer.
        ASSERT_NE(renderStates, nullptr);
        EXPECT_EQ(renderStates->m_name, "LuaMaterialFunctorAPI::RenderStates");
        // The table has 36 pairs and the custom position adds one: 37 times 2 is 74. A new
        // operation needs a row above as well as a new total here.
        EXPECT_EQ(renderStates->m_methods.size(), 74u);
    }

    // A bad index or count must produce one exact error and leave the overlay untouched, without
    // stopping the script.
    TEST_F(LuaShaderItemTest, IndexedRenderStatesRefuseIndicesOutOfRangeAndWriteNothing)
    {
        ShaderCollection& shaders = Shaders();
        CommonRuntimeConfiguration config(Handling(2), &m_dependencies, nullptr);
        ShaderItem item(&shaders[0], &config);
        struct Case
        {
            const char* m_call;
            // Holds the text without the prefix that the trace puts in front; the loop adds that
            // prefix.
            const char* m_error; // empty when the call is accepted
        };
        // The limits are tried from both sides: blend target 7 passes and 8 fails, position 15
        // passes and 16 fails. A position count of 4294967295 passes although it is far above 16,
        // because it is the not-set marker; 4294967294 is refused. Index errors print the index
        // followed by dots, while value errors print the value alone.
        const Case cases[] = {
            { "SetBlendSource(7, 4)", "" },
            { "SetBlendSource(8, 4)", "SetBlendSource(8,...) index is out of range. Must be less than 8." },
            { "ClearBlendAlphaOp(9)", "ClearBlendAlphaOp(9,...) index is out of range. Must be less than 8." },
            { "SetBlendEnabled(8, true)", "SetBlendEnabled(8,...) index is out of range. Must be less than 8." },
            { "SetMultisampleCustomPosition(15, 1, 1)", "" },
            { "SetMultisampleCustomPosition(16, 1, 1)", "SetMultisampleCustomPosition(16,...) index is out of range. Must be less than 16." },
            { "ClearMultisampleCustomPosition(16)", "ClearMultisampleCustomPosition(16,...) index is out of range. Must be less than 16." },
            { "SetMultisampleCustomPositionCount(15)", "" },
            { "SetMultisampleCustomPositionCount(16)", "SetMultisampleCustomPositionCount(16) value is out of range. Must be less than 16." },
            { "SetMultisampleCustomPositionCount(4294967294)",
                "SetMultisampleCustomPositionCount(4294967294) value is out of range. Must be less than 16." },
            { "SetMultisampleCustomPositionCount(4294967295)", "" },
            // Numbers no index or count holds: taken as 0 (or wrapped), they would write the first target or a
            // count the script never gave.
            { "SetBlendSource(-1, 4)", "SetBlendSource(-1,...) index is out of range. Must be less than 8." },
            { "ClearBlendEnabled(math.huge)", "ClearBlendEnabled(inf,...) index is out of range. Must be less than 8." },
            { "SetBlendWriteMask(2^64, 1)", "SetBlendWriteMask(18446744073709551616,...) index is out of range. Must be less than 8." },
            { "SetMultisampleCustomPosition(-1, 1, 1)", "SetMultisampleCustomPosition(-1,...) index is out of range. Must be less than 16." },
            { "ClearMultisampleCustomPosition(-math.huge)",
                "ClearMultisampleCustomPosition(-inf,...) index is out of range. Must be less than 16." },
            { "SetMultisampleCustomPositionCount(-1)", "SetMultisampleCustomPositionCount(-1) value is out of range. Must be less than 16." },
            { "SetMultisampleCount(-1)", "SetMultisampleCount(-1) value is out of range. Must be less than 65536." },
            { "SetMultisampleCount(65536)", "SetMultisampleCount(65536) value is out of range. Must be less than 65536." },
            { "SetForcedSampleCount(math.huge)", "SetForcedSampleCount(inf) value is out of range. Must be less than 4294967296." },
            { "SetMultisampleCount(4)", "" },
        };
        for (const Case& c : cases)
        {
            Overlay() = VQ::RHI::GetInvalidRenderStates();
            // The whole error list is compared below, so a message left from the previous row
            // would fail this one.
            m_trace.Clear();
            Process(item, std::string("item:GetRenderStatesOverride():") + c.m_call);
            // Tests the first character: an empty string starts with its terminator, which is
            // zero, and so selects the accepted branch.
            if (*c.m_error)
            {
                EXPECT_EQ(m_trace.Errors(), Calls{ std::string("LuaScriptUtilities: Lua script: ") + c.m_error }) << c.m_call;
                EXPECT_EQ(Overlay(), VQ::RHI::GetInvalidRenderStates()) << c.m_call;
            }
            else
            {
                EXPECT_TRUE(m_trace.Errors().empty()) << c.m_call;
            }
        }
        // The loop checks accepted calls for silence alone. This run checks that the values
        // arrive, and that writing target 7 leaves target 6 at its marker.
        Overlay() = VQ::RHI::GetInvalidRenderStates();
        Process(item, "local rs = item:GetRenderStatesOverride()\nrs:SetBlendSource(7, 4)\nrs:SetMultisampleCustomPositionCount(15)");
        EXPECT_EQ(Overlay().m_blendState.m_targets[7].m_blendSource, VQ::RHI::BlendFactor(4));
        EXPECT_EQ(Overlay().m_blendState.m_targets[6].m_blendSource, VQ::RHI::GetInvalidRenderStates().m_blendState.m_targets[6].m_blendSource);
        EXPECT_EQ(Overlay().m_multisampleState.m_customPositionsCount, 15u);

        // A count with a fraction is still cut to its whole part, with the marshal's warning for integers.
        m_trace.Clear();
        // 2.5 becomes 2 and is written, unlike -1 or 65536, which are refused. The trace is
        // cleared first so that the warning list holds just this message.
        Process(item, "item:GetRenderStatesOverride():SetMultisampleCount(2.5)");
        EXPECT_EQ(Overlay().m_multisampleState.m_samples, 2u);
        EXPECT_EQ(m_trace.Warnings(), Calls{ "Script: integer expected, got floating point" });
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // Enum setters accept their real values and the marker that follows them, and refuse anything
    // higher. The message names the number of real values: SetCullMode(3) is accepted as the
    // marker, yet SetCullMode(4) reports that the value must be less than 3. 4294967295 has no
    // special meaning for a comparison function, whose marker is 8, so it is refused.
    TEST_F(LuaShaderItemTest, RenderStatesRefuseNumbersThatNameNoStateAndWriteNothing)
    {
        ShaderCollection& shaders = Shaders();
        CommonRuntimeConfiguration config(Handling(2), &m_dependencies, nullptr);
        ShaderItem item(&shaders[0], &config);
        struct Case
        {
            const char* m_call;
            // Setters with an index print both arguments, as in (1,18), because here the second
            // one is at fault and not the index.
            const char* m_error; // empty when the call is accepted
        };
        // The last value of each kind is its not-set marker, taken as the Clear operation would.
        const Case cases[] = {
            { "SetCullMode(2)", "" },
            { "SetCullMode(3)", "" },
            { "SetCullMode(4)", "SetCullMode(4) value is out of range. Must be less than 3." },
            { "SetFillMode(9)", "SetFillMode(9) value is out of range. Must be less than 2." },
            { "SetDepthWriteMask(3)", "SetDepthWriteMask(3) value is out of range. Must be less than 2." },
            { "SetDepthComparisonFunc(4294967295)", "SetDepthComparisonFunc(4294967295) value is out of range. Must be less than 8." },
            { "SetStencilFrontFaceFailOp(9)", "SetStencilFrontFaceFailOp(9) value is out of range. Must be less than 8." },
            { "SetStencilBackFaceFunc(9)", "SetStencilBackFaceFunc(9) value is out of range. Must be less than 8." },
            { "SetBlendSource(1, 17)", "" },
            { "SetBlendSource(1, 18)", "SetBlendSource(1,18) value is out of range. Must be less than 17." },
            { "SetBlendAlphaOp(0, 6)", "SetBlendAlphaOp(0,6) value is out of range. Must be less than 5." },
        };
        for (const Case& c : cases)
        {
            Overlay() = VQ::RHI::GetInvalidRenderStates();
            m_trace.Clear();
            Process(item, std::string("item:GetRenderStatesOverride():") + c.m_call);
            if (*c.m_error)
            {
                // Besides the message, a refused number must leave the whole record as it was,
                // including the field it was aimed at.
                EXPECT_EQ(m_trace.Errors(), Calls{ std::string("LuaScriptUtilities: Lua script: ") + c.m_error }) << c.m_call;
                EXPECT_EQ(Overlay(), VQ::RHI::GetInvalidRenderStates()) << c.m_call;
            }
            else
            {
                EXPECT_TRUE(m_trace.Errors().empty()) << c.m_call;
            }
        }
        Overlay() = VQ::RHI::GetInvalidRenderStates();
        Process(item, "item:GetRenderStatesOverride():SetCullMode(2)");
        EXPECT_EQ(Overlay().m_rasterState.m_cullMode, VQ::RHI::CullMode(2));
    }

    // Runs one script under the three handling values and checks where its writes land and what is
    // reported.
    TEST_F(LuaShaderItemTest, PipelineStateHandlingDecidesWhetherTheOverlayIsHandedOut)
    {
        ShaderCollection& shaders = Shaders(2);
        MaterialTypeAssetCreator properties;
        // The material type exists just to supply a property layout with names for the messages,
        // so a random asset id will do.
        properties.Begin(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0));
        for (const char* name : { "general.cull", "general.blend", "general.unused" })
        {
            properties.BeginMaterialProperty(VQ::Name(name), MaterialPropertyDataType::Bool);
            properties.EndMaterialProperty();
        }
        VQ::Data::Asset<MaterialTypeAsset> type;
        // The layout is read through this asset in the loop, so the test cannot go on without it.
        // The local variable also keeps the asset alive while the configurations use the layout.
        ASSERT_TRUE(properties.End(type));
        // Bits follow the order in which the properties were declared: 0 is general.cull and 1 is
        // general.blend. general.unused, at 2, has no bit and must not appear in the message.
        m_dependencies.set(0);
        m_dependencies.set(1);
        const std::string names = "general.cull, general.blend";
        // Requests the override twice, while the tables expect a single message: the second
        // request must not repeat the report.
        const std::string twice = "item:GetRenderStatesOverride():SetCullMode(0)\nitem:GetRenderStatesOverride():SetDepthBias(4)";

        struct Case
        {
            uint32_t m_handling;
            bool m_changes;
            Calls m_errors;
            Calls m_warnings;
        };
        const Case cases[] = {
            { 0, false,
                { "LuaScriptUtilities: Lua script: The following material properties must not be changed at runtime because they impact "
                  "Pipeline State Objects: " +
                    names },
                {} },
            { 1, true, {},
                { "LuaScriptUtilities: Lua script: The following material properties should not be changed at runtime because they impact "
                  "Pipeline State Objects: " +
                    names } },
            { 2, true, {}, {} },
        };
        for (const Case& c : cases)
        {
            Overlay() = VQ::RHI::GetInvalidRenderStates();
            // A copy by value, because the accessor returns a reference to the shared record,
            // which the script may change before the comparison.
            const VQ::RHI::RenderStates scratchBefore = LuaMaterialFunctorAPI::RenderStates::GetScratchRenderStates();
            m_trace.Clear();
            // Configuration and item are built anew for each row, so a report already made in one
            // row cannot silence the next.
            CommonRuntimeConfiguration config(Handling(c.m_handling), &m_dependencies, type->GetMaterialPropertiesLayout());
            ShaderItem item(&shaders[0], &config);
            Process(item, twice);
            EXPECT_EQ(m_trace.Errors(), c.m_errors) << c.m_handling;
            EXPECT_EQ(m_trace.Warnings(), c.m_warnings) << c.m_handling;
            // Compares two booleans, so the check works both ways: with handling 0 the field must
            // not hold the script's value, with 1 and 2 it must. The reset values, cull mode 3 and
            // bias 2147483647, differ from the 0 and 4 the script writes.
            EXPECT_EQ(Overlay().m_rasterState.m_cullMode == VQ::RHI::CullMode::None, c.m_changes) << c.m_handling;
            EXPECT_EQ(Overlay().m_rasterState.m_depthBias == 4, c.m_changes) << c.m_handling;
            // Refused writes land on the scratch record, never on another shader.
            EXPECT_EQ(Overlay(1), VQ::RHI::GetInvalidRenderStates()) << c.m_handling;
            if (!c.m_changes)
            {
                EXPECT_NE(LuaMaterialFunctorAPI::RenderStates::GetScratchRenderStates(), scratchBefore);
            }
        }
    }

    TEST_F(LuaShaderItemTest, AShaderItemEnablesRedirectsAndSetsOnlyOptionsTheMaterialOwns)
    {
        UseBackEnd(true);
        VqTest::Rhi::TestRhiSystem rhiSystem;
        // The tag is acquired here so that its value can be compared with the override the script
        // sets by name.
        const VQ::RHI::DrawListTag transparent = rhiSystem.GetDrawListTagRegistry()->AcquireTag(VQ::Name("transparent"));
        ShaderCollection& shaders = Shaders(2);
        CommonRuntimeConfiguration config(Handling(2), &m_dependencies, nullptr);
        // The item points at the second shader; the first serves as a control that must stay
        // enabled and without options.
        ShaderItem item(&shaders[1], &config);
        Process(item,
            "item:SetEnabled(false)\nitem:SetDrawListTagOverride('transparent')\n"
            "item:SetShaderOptionValue_bool('o_owned', true)\nitem:SetShaderOptionValue_uint('o_level', 5)\n"
            "item:SetShaderOptionValue_enum('o_mode', 'High')\nitem:SetShaderOptionValue_bool('o_missing', true)");
        EXPECT_FALSE(shaders[1].IsEnabled());
        EXPECT_TRUE(shaders[0].IsEnabled());
        EXPECT_EQ(shaders[1].GetDrawListTagOverride(), transparent);
        // A reference to the shader's own option group, so it also shows the result of the second
        // script further down.
        const ShaderOptionGroup& options = *shaders[1].GetShaderOptions();
        // Options are read back as value indices: true is 1, level 5 is 5 and the name 'High'
        // resolves to 2.
        EXPECT_EQ(options.GetValue(VQ::Name("o_owned")).GetIndex(), 1u);
        EXPECT_EQ(options.GetValue(VQ::Name("o_level")).GetIndex(), 5u);
        EXPECT_EQ(options.GetValue(VQ::Name("o_mode")).GetIndex(), 2u);
        EXPECT_TRUE(shaders[0].GetShaderOptions()->IsEmpty());
        // An option the shader lacks is no fault of the script's.
        EXPECT_TRUE(m_trace.Errors().empty());

        Process(item, "item:SetShaderOptionValue_bool('o_free', true)");
        // Unlike o_missing, which passes silently, o_free is reported because the shader has it
        // but the material does not own it. The option must then stay unset.
        EXPECT_EQ(m_trace.Errors(), Calls{ "LuaScriptUtilities: Lua script: Shader option 'o_free' is not owned by the shader 'shader1'." });
        EXPECT_FALSE(options.GetValue(VQ::Name("o_free")).IsValid());
    }

    // A default-constructed item has neither shader nor configuration, yet scripts may call all
    // its operations. The existing shader must stay as it was, and render state writes go to the
    // scratch record.
    TEST_F(LuaShaderItemTest, AnEmptyItemIgnoresEveryCallAndHandsOutTheScratchRecord)
    {
        ShaderCollection& shaders = Shaders();
        const ShaderCollection before = shaders;
        ShaderItem empty;
        EXPECT_TRUE(empty.IsEmpty());
        Process(empty,
            "item:SetEnabled(false)\nitem:SetDrawListTagOverride('transparent')\nitem:SetShaderOptionValue_bool('o_owned', true)\n"
            "item:SetShaderOptionValue_uint('o_level', 5)\nitem:SetShaderOptionValue_enum('o_mode', 'High')\n"
            "local rs = item:GetRenderStatesOverride()\nrs:SetCullMode(0)\nrs:SetBlendSource(8, 1)");
        EXPECT_TRUE(shaders[0].IsEnabled());
        EXPECT_TRUE(shaders[0].GetShaderOptions()->IsEmpty());
        EXPECT_EQ(Overlay(), VQ::RHI::GetInvalidRenderStates());
        // The cull mode write did take place, but on the scratch record, while the shader's
        // overlay above is still entirely not set.
        EXPECT_EQ(LuaMaterialFunctorAPI::RenderStates::GetScratchRenderStates().m_rasterState.m_cullMode, VQ::RHI::CullMode::None);
        // The range check still speaks on the scratch record; nothing else does.
        EXPECT_EQ(m_trace.Errors(), Calls{ "LuaScriptUtilities: Lua script: SetBlendSource(8,...) index is out of range. Must be less than 8." });
        EXPECT_TRUE(m_trace.Warnings().empty());
        // The scratch record is static and outlives this item, so the script's cull mode is wiped
        // before another test can see it.
        LuaMaterialFunctorAPI::RenderStates::GetScratchRenderStates() = VQ::RHI::RenderStates();
    }

    TEST_F(LuaShaderItemTest, ScriptsReportThroughTheThreeGlobals)
    {
        // SetUp does not reflect these globals, so this test adds them itself.
        LuaScriptUtilities::Reflect(&m_behavior);
        // The log level belongs to a global trace instance, so it is saved here and put back after
        // the quiet run.
        const int level = VQ::Debug::ITrace::Instance().GetTraceLogLevel();
        // Lua joins the number to the string, giving 'broken 1'. Error reports and returns; it
        // does not end the script, so Warning and Print still run and Run succeeds.
        ASSERT_TRUE(Run("Error('broken ' .. 1)\nWarning('odd')\nPrint('note')")) << FirstScriptError();
        EXPECT_EQ(m_trace.Errors(), Calls{ "LuaScriptUtilities: Lua script: broken 1" });
        EXPECT_EQ(m_trace.Warnings(), Calls{ "LuaScriptUtilities: Lua script: odd" });
        // Print output is captured with a trailing newline, unlike errors and warnings.
        EXPECT_EQ(m_trace.Printfs(), Calls{ "LuaScriptUtilities: Lua script: note\n" });
        m_trace.Clear();
        // At level 2 the Print call must still succeed in the script but leave nothing in the
        // trace.
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(2);
        ASSERT_TRUE(Run("Print('quiet')"));
        VQ::Debug::ITrace::Instance().SetTraceLogLevel(level);
        EXPECT_TRUE(m_trace.Printfs().empty());
    }
} // namespace
