// The pass data records: their defaults, and that a derived record travels
// through a pass data pointer with its bases' fields and its own class.

#include "PassRecordFixture.h"

#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>
#include <Lumora/RPI.Reflect/Pass/CopyPassData.h>
#include <Lumora/RPI.Reflect/Pass/EnvironmentCubeMapPassData.h>
#include <Lumora/RPI.Reflect/Pass/FullscreenTrianglePassData.h>
#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>
#include <Lumora/RPI.Reflect/Pass/RasterPassData.h>
#include <Lumora/RPI.Reflect/Pass/RenderToTexturePassData.h>
#include <Lumora/RPI.Reflect/Pass/SlowClearPassData.h>

namespace RpiTest
{
    using namespace VQ::RPI;

    // The index -1 stands for no chosen device, since 0 is a usable index that other tests here
    // set explicitly.
    TEST_F(PassRecordTest, PassDataDefaultsToNoDeviceNoViewAndMaySubpass)
    {
        const PassData data;
        EXPECT_EQ(data.m_deviceIndex, -1);
        EXPECT_TRUE(data.m_pipelineViewTag.IsEmpty());
        EXPECT_TRUE(data.m_pipelineGlobalConnections.empty());
        EXPECT_FALSE(data.m_mergeChildrenAsSubpasses);
        EXPECT_TRUE(data.m_canBeSubpass);
    }

    TEST_F(PassRecordTest, PassClassRecordsHaveTheirDefaults)
    {
        // The records are const and default constructed, so these values come from the member
        // initialisers alone. The tests of refused JSON numbers further down rely on the same
        // values, so a changed default has to be changed there too.
        const CopyPassData copy;
        // The default copy size is one in each dimension, not zero, while the buffer size does
        // start at zero.
        EXPECT_EQ(copy.m_imageSourceSize, VQ::RHI::Size(1, 1, 1));
        EXPECT_EQ(copy.m_bufferSize, 0u);
        EXPECT_EQ(copy.m_imageSourceOrigin.m_left, 0u);
        EXPECT_EQ(copy.m_sourceDeviceIndex, -1);
        EXPECT_EQ(copy.m_destinationDeviceIndex, -1);
        EXPECT_TRUE(copy.m_cloneInput);
        EXPECT_FALSE(copy.m_useCopyQueue);

        const RenderToTexturePassData texture;
        EXPECT_EQ(texture.m_outputWidth, 256u);
        EXPECT_EQ(texture.m_outputHeight, 256u);
        EXPECT_EQ(texture.m_outputFormat, VQ::RHI::Format::R8G8B8A8_UNORM);

        const RasterPassData raster;
        EXPECT_TRUE(raster.m_viewport.IsNull());
        EXPECT_TRUE(raster.m_scissor.IsNull());
        EXPECT_EQ(raster.m_drawListSortType, VQ::RHI::DrawListSortType::KeyThenDepth);
        // Here -1 means that no output is selected, as 0 would already name the first one.
        EXPECT_EQ(raster.m_viewportScissorTargetOutputIndex, -1);
        EXPECT_TRUE(raster.m_enableDrawItemsByDefault);
        EXPECT_FALSE(raster.m_bindViewSrg);
        EXPECT_TRUE(raster.m_drawListTag.IsEmpty());

        const ComputePassData compute;
        EXPECT_EQ(compute.m_threadCountX, 0u);
        EXPECT_EQ(compute.m_threadCountY, 0u);
        EXPECT_EQ(compute.m_threadCountZ, 0u);
        EXPECT_FALSE(compute.m_fullscreenDispatch);
        EXPECT_FALSE(compute.m_indirectDispatch);
        EXPECT_FALSE(compute.m_useAsyncCompute);

        EXPECT_EQ(FullscreenTrianglePassData().m_stencilRef, 0u);
        EXPECT_TRUE(EnvironmentCubeMapPassData().m_position.IsZero());
    }

    TEST_F(PassRecordTest, PassDataCastsFollowTheClassTree)
    {
        // The object is held through its base class, so the casts below have to find the class at
        // run time. A compute record is also a render record, but it is neither a raster nor a
        // copy record, which are separate branches.
        const std::shared_ptr<PassData> data = std::make_shared<ComputePassData>();
        EXPECT_NE(VQ::RttiCast<RenderPassData>(data.get()), nullptr);
        EXPECT_NE(VQ::RttiCast<ComputePassData>(data.get()), nullptr);
        EXPECT_EQ(VQ::RttiCast<RasterPassData>(data.get()), nullptr);
        EXPECT_EQ(VQ::RttiCast<CopyPassData>(data.get()), nullptr);
        // The type is asked for through the base pointer, yet the answer is the id of the object's
        // own class. The id is written out as a literal so that a change to it shows up here.
        EXPECT_EQ(data->RTTI_GetType(), VQ::Uuid::CreateString("{C9ADBF8D-34A3-4406-9067-DD17D0564FD8}"));
    }

    TEST_F(PassRecordTest, RasterPassDataReadThroughAPassDataPointerKeepsEveryLevelsFields)
    {
        PassTemplate passTemplate;
        // Every value differs from the record's default, such as device 1 against -1 and output
        // index 0 against -1, so a field that was skipped cannot pass. LoadJson only reports a
        // halted load, which is why the fields are checked one by one.
        ASSERT_TRUE(LoadJson(passTemplate, R"({
            "Name": "ForwardTemplate",
            "PassData": {
                "$type": "RasterPassData",
                "DeviceIndex": 1,
                "PipelineViewTag": "MainCamera",
                "PipelineGlobalConnections": [ { "GlobalName": "Depth", "Slot": "DepthOutput" } ],
                "BindViewSrg": true,
                "DrawListTag": "forward",
                "DrawListSortType": "DepthThenKey",
                "ViewportScissorTargetOutputIndex": 0,
                "EnableDrawItemsByDefault": false
            }
        })"));
        // The template holds a plain pass data pointer; the cast gives null unless the "$type"
        // entry made a raster record.
        const auto* raster = VQ::RttiCast<RasterPassData>(passTemplate.m_passData.get());
        ASSERT_NE(raster, nullptr);
        EXPECT_EQ(raster->m_deviceIndex, 1);
        EXPECT_EQ(raster->m_pipelineViewTag, VQ::Name("MainCamera"));
        ASSERT_EQ(raster->m_pipelineGlobalConnections.size(), 1u);
        EXPECT_EQ(raster->m_pipelineGlobalConnections[0].m_slot, VQ::Name("DepthOutput"));
        EXPECT_TRUE(raster->m_bindViewSrg);
        EXPECT_EQ(raster->m_drawListTag, VQ::Name("forward"));
        EXPECT_EQ(raster->m_drawListSortType, VQ::RHI::DrawListSortType::DepthThenKey);
        EXPECT_EQ(raster->m_viewportScissorTargetOutputIndex, 0);
        EXPECT_FALSE(raster->m_enableDrawItemsByDefault);

        // The JSON written names the concrete class, and the object stream brings the same record back.
        const rapidjson::Document json = StoreJson(passTemplate);
        // Has to stop the test when the member is absent, because rapidjson's lookup by name
        // requires the member to exist.
        ASSERT_TRUE(json.HasMember("PassData"));
        EXPECT_STREQ(json["PassData"]["$type"].GetString(), "RasterPassData");

        // RoundTrip goes through the XML object stream rather than JSON, so this covers a second
        // format. The result is a separate template with its own record.
        const PassTemplate copy = RoundTrip(passTemplate);
        const auto* copied = VQ::RttiCast<RasterPassData>(copy.m_passData.get());
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->m_deviceIndex, 1);
        EXPECT_EQ(copied->m_pipelineViewTag, VQ::Name("MainCamera"));
        EXPECT_TRUE(copied->m_bindViewSrg);
        EXPECT_EQ(copied->m_drawListTag, VQ::Name("forward"));
        EXPECT_FALSE(copied->m_enableDrawItemsByDefault);
    }

    // Pass files are outside input: a record of a class that is no pass data, or of none at all, never stands in
    // for one, and values a field cannot hold leave its default.
    TEST_F(PassRecordTest, HostilePassDataIsRefusedOrKeepsItsDefaults)
    {
        // The first name is a reflected pass record that is not pass data, the second is not a
        // class at all.
        for (const char* type : { "PassSlot", "NoSuchClass" })
        {
            PassTemplate passTemplate;
            const std::string json = std::string(R"({ "Name": "T", "PassData": { "$type": ")") + type + R"(", "DeviceIndex": 1 } })";
            rapidjson::Document document;
            document.Parse(json.c_str());
            ASSERT_FALSE(document.HasParseError());
            // Calls the serializer directly because LoadJson marks the test as failed when a load
            // halts. Here the loader may halt or carry on, and only what ends up in the pointer
            // matters.
            VQ::JsonSerialization::Load(&passTemplate, VQ::VqTypeInfo<PassTemplate>::Uuid(), document, LoadSettings());
            // A null pointer is an accepted result; anything else has to be pass data.
            if (passTemplate.m_passData)
            {
                EXPECT_NE(VQ::RttiCast<PassData>(passTemplate.m_passData.get()), nullptr) << type;
            }
        }

        PassTemplate passTemplate;
        // These values fail in different ways: 1e12 is beyond 32 bits, "Sideways" names no
        // enumerator, and 4294967296 is 2^32, which would become 0 if cut to 32 bits. That 0 would
        // look like a valid output index, so the check is against the default of -1. The load
        // itself must not halt.
        LoadJson(passTemplate, R"({ "Name": "T", "PassData": { "$type": "RasterPassData", "DeviceIndex": 1e12,
            "DrawListSortType": "Sideways", "ViewportScissorTargetOutputIndex": 4294967296 } })");
        const auto* raster = VQ::RttiCast<RasterPassData>(passTemplate.m_passData.get());
        // The record is still created with its proper class even though none of its three numbers
        // and names could be used.
        ASSERT_NE(raster, nullptr);
        EXPECT_EQ(raster->m_deviceIndex, -1);
        EXPECT_EQ(raster->m_drawListSortType, VQ::RHI::DrawListSortType::KeyThenDepth);
        EXPECT_EQ(raster->m_viewportScissorTargetOutputIndex, RasterPassData().m_viewportScissorTargetOutputIndex);
    }

    TEST_F(PassRecordTest, CopyAndClearRecordsRoundTripTheirOwnFields)
    {
        // Values are chosen away from the defaults, for instance a 64 by 32 by 1 size against 1 by
        // 1 by 1 and no cloning against cloning, so a field lost in the stream would fall back and
        // be noticed.
        CopyPassData copy;
        copy.m_bufferSize = 4096;
        copy.m_imageSourceSize = VQ::RHI::Size(64, 32, 1);
        // Sets one member of a nested record, which shows that the stream descends into the origin
        // and does not only write top-level fields.
        copy.m_imageDestinationOrigin.m_top = 8;
        copy.m_sourceDeviceIndex = 0;
        copy.m_destinationDeviceIndex = 1;
        copy.m_cloneInput = false;
        const CopyPassData loaded = RoundTrip(copy);
        EXPECT_EQ(loaded.m_bufferSize, 4096u);
        EXPECT_EQ(loaded.m_imageSourceSize, VQ::RHI::Size(64, 32, 1));
        EXPECT_EQ(loaded.m_imageDestinationOrigin.m_top, 8u);
        EXPECT_EQ(loaded.m_destinationDeviceIndex, 1);
        EXPECT_FALSE(loaded.m_cloneInput);

        SlowClearPassData clear;
        // The clear value is a nested record with its own type entry, and the depth and stencil
        // pair is read from a further level below it. The depth 0.5 is exact in binary, so it can
        // be compared directly.
        ASSERT_TRUE(LoadJson(clear, R"({ "ClearValue": { "Type": "DepthStencil", "DepthStencilValue": { "Depth": 0.5, "Stencil": 3 } } })"));
        EXPECT_EQ(clear.m_clearValue.m_type, VQ::RHI::ClearValueType::DepthStencil);
        EXPECT_EQ(clear.m_clearValue.m_depthStencil.m_depth, 0.5f);
        EXPECT_EQ(clear.m_clearValue.m_depthStencil.m_stencil, 3);
        // Sends the record just read from JSON through the object stream and compares the whole
        // clear value, type included.
        EXPECT_EQ(RoundTrip(clear).m_clearValue, clear.m_clearValue);
    }
} // namespace RpiTest
namespace RpiTest
{
    // Numbers a record's field cannot hold (negative for an unsigned field, past 32 bits, a fraction for a count)
    // leave the field at its default, in every class of record, and the record is still made.
    TEST_F(PassRecordTest, NumbersAFieldCannotHoldLeaveItsDefaultInEveryRecordClass)
    {
        using namespace VQ::RPI;
        struct Case
        {
            // Holds only the pass data object; the loop wraps it in a template around it.
            const char* m_json;
            // Has to answer false when the record is of another class, so that a failed cast
            // counts as a failure and not as kept defaults.
            std::function<bool(const PassData*)> m_keptDefaults;
        };
        const Case cases[] = {
            { R"({ "$type": "RenderToTexturePassData", "OutputWidth": -1, "OutputHeight": 1e20 })",
                [](const PassData* data)
                {
                    // Taken over unchecked, -1 would turn into 4294967295 as an unsigned 32-bit
                    // width, and 1e20 does not even fit 64 bits. Both sides must stay at 256.
                    const auto* texture = VQ::RttiCast<const RenderToTexturePassData>(data);
                    return texture && texture->m_outputWidth == 256u && texture->m_outputHeight == 256u;
                } },
            { R"({ "$type": "ComputePassData", "ThreadCountX": -1, "ThreadCountY": 4294967296, "ThreadCountZ": 2.5 })",
                [](const PassData* data)
                {
                    // The fraction 2.5 must be refused whole and not cut down to 2, so the count
                    // stays 0.
                    const auto* compute = VQ::RttiCast<const ComputePassData>(data);
                    return compute && compute->m_threadCountX == 0u && compute->m_threadCountY == 0u && compute->m_threadCountZ == 0u;
                } },
            { R"({ "$type": "FullscreenTrianglePassData", "StencilRef": -5 })",
                [](const PassData* data)
                {
                    const auto* fullscreen = VQ::RttiCast<const FullscreenTrianglePassData>(data);
                    return fullscreen && fullscreen->m_stencilRef == 0u;
                } },
            { R"({ "$type": "CopyPassData", "ImageSourceSize": { "Width": -1 }, "SourceDeviceIndex": 1e10, "BufferSize": 4294967296 })",
                [](const PassData* data)
                {
                    // The negative width sits inside a nested size, whose own default of 1 must
                    // hold. The device index is signed, but 1e10 is past its largest 32-bit value
                    // of 2147483647, so it stays at -1.
                    const auto* copy = VQ::RttiCast<const CopyPassData>(data);
                    return copy && copy->m_imageSourceSize.m_width == 1u && copy->m_sourceDeviceIndex == -1 && copy->m_bufferSize == 0u;
                } },
        };
        for (const Case& c : cases)
        {
            PassTemplate passTemplate;
            const std::string json = std::string(R"({ "Name": "T", "PassData": )") + c.m_json + " }";
            // LoadJson also fails the test if the load halts, so a bad number has to be skipped
            // while the rest of the record is made.
            LoadJson(passTemplate, json.c_str());
            EXPECT_TRUE(c.m_keptDefaults(passTemplate.m_passData.get())) << c.m_json;
        }
    }
} // namespace RpiTest
