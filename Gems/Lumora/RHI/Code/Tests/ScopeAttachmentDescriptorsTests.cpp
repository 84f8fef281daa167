/*
 * Checks the descriptors that tell a scope how to use an attachment, along with the resource and
 * query pool descriptors. The fixture registers the types and supplies one load and store action
 * that several tests share. Unified descriptors are switched between resolve, image and buffer,
 * with m_trace showing when a read does not match the current kind. The remaining tests save and
 * load records and check which fields come back and which return to their defaults.
 */
#include <Lumora/RHI.Reflect/ResourcePoolDescriptor.h>
#include <Lumora/RHI.Reflect/ScopeAttachmentDescriptor.h>

#include "ReflectedRecordTest.h"

namespace
{
    using namespace VQ::RHI;
    using RhiTest::ClassLayout;

    class ScopeAttachmentDescriptorsTest : public RhiTest::ReflectedRecordTest
    {
    protected:
        // Registers the nested values, such as clear values and views, along with the records that
        // hold them, and the base descriptors ahead of the ones that store them as a base class.
        void SetUp() override
        {
            ReflectFormatEnums(&m_serialize);
            ReflectAttachmentLoadStoreEnums(&m_serialize);
            ClearValue::Reflect(&m_serialize);
            BufferDescriptor::Reflect(&m_serialize);
            ImageDescriptor::Reflect(&m_serialize);
            BufferViewDescriptor::Reflect(&m_serialize);
            ImageViewDescriptor::Reflect(&m_serialize);
            AttachmentLoadStoreAction::Reflect(&m_serialize);
            ScopeAttachmentDescriptor::Reflect(&m_serialize);
            BufferScopeAttachmentDescriptor::Reflect(&m_serialize);
            ImageScopeAttachmentDescriptor::Reflect(&m_serialize);
            ResolveScopeAttachmentDescriptor::Reflect(&m_serialize);
            ResourcePoolDescriptor::Reflect(&m_serialize);
            QueryPoolDescriptor::Reflect(&m_serialize);
        }

        // Its four actions differ from the defaults, which are Load and Store, so an action lost
        // in a copy or a round trip shows up. The depth and stencil store actions also differ from
        // each other, which exposes the two being swapped.
        const AttachmentLoadStoreAction m_clearAction{ ClearValue::CreateDepthStencil(1.0f, 0), AttachmentLoadAction::Clear,
            AttachmentStoreAction::DontCare, AttachmentLoadAction::Clear, AttachmentStoreAction::None };
    };

    // The actions are passed as load, store, stencil load, stencil store, after the clear value.
    // Changing just the last one must break equality, and so must a different clear value, even
    // while the load action is still Load and would not use it.
    TEST_F(ScopeAttachmentDescriptorsTest, LoadStoreActionsCompareEveryAction)
    {
        const AttachmentLoadStoreAction defaults;
        AttachmentLoadStoreAction built(ClearValue(), AttachmentLoadAction::Load, AttachmentStoreAction::Store, AttachmentLoadAction::Load,
            AttachmentStoreAction::Store);
        EXPECT_EQ(defaults, built);
        built.m_storeActionStencil = AttachmentStoreAction::DontCare;
        EXPECT_NE(defaults, built);
        AttachmentLoadStoreAction cleared = defaults;
        cleared.m_clearValue = ClearValue::CreateVector4Float(1, 0, 0, 1);
        EXPECT_NE(defaults, cleared);
    }

    // Follows one object through three kinds. Two names in the constructor make it a resolve
    // attachment. SetAsImage and SetAsBuffer replace the kind and the view, while the attachment
    // id and the load and store action set at the start stay in place, as the image read shows.
    TEST_F(ScopeAttachmentDescriptorsTest, UnifiedDescriptorsSwitchKind)
    {
        const ImageViewDescriptor view = ImageViewDescriptor::Create(Format::R16G16B16A16_FLOAT, 0, 2);
        UnifiedScopeAttachmentDescriptor unified(VQ::Name("Msaa"), VQ::Name("Resolved"), view, m_clearAction);
        EXPECT_EQ(unified.GetType(), AttachmentType::Resolve);
        const ResolveScopeAttachmentDescriptor resolve = unified.GetAsResolve();
        EXPECT_EQ(resolve.m_resolveAttachmentId, VQ::Name("Resolved"));
        EXPECT_EQ(resolve.m_attachmentId, VQ::Name("Msaa"));
        EXPECT_EQ(resolve.GetViewDescriptor(), view);

        const ImageViewDescriptor other = ImageViewDescriptor::CreateCubemap();
        unified.SetAsImage(other);
        EXPECT_EQ(unified.GetType(), AttachmentType::Image);
        const ImageScopeAttachmentDescriptor image = unified.GetAsImage();
        EXPECT_EQ(image.GetViewDescriptor(), other);
        EXPECT_EQ(image.m_attachmentId, VQ::Name("Msaa"));
        EXPECT_EQ(image.m_loadStoreAction, m_clearAction);
        // Checked before the deliberate mismatch further down, so that a report from the resolve
        // or image reads is not mistaken for the expected one.
        EXPECT_TRUE(m_trace.Asserts().empty());

        const BufferViewDescriptor bufferView = BufferViewDescriptor::CreateStructured(1, 2, 32);
        unified.SetAsBuffer(bufferView);
        EXPECT_EQ(unified.GetAsBuffer().GetViewDescriptor(), bufferView);
        EXPECT_EQ(unified.GetBufferViewDescriptor(), bufferView);
        // Set as a buffer, the earlier resolve id is kept.
        EXPECT_EQ(unified.GetAsResolve().m_resolveAttachmentId, VQ::Name("Resolved"));
        // Exactly one report is expected, from reading a buffer attachment as a resolve; the call
        // still returns a descriptor. The two buffer reads before it match the current kind and
        // add nothing to the list.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "UnifiedScopeAttachmentDescriptor type mismatch during casting" });

        // A copy has to carry the kind together with the view, or the buffer view could not be
        // read back from it.
        UnifiedScopeAttachmentDescriptor copy = unified;
        EXPECT_EQ(copy.GetType(), AttachmentType::Buffer);
        EXPECT_EQ(copy.GetBufferViewDescriptor(), bufferView);
        EXPECT_EQ(UnifiedScopeAttachmentDescriptor(VQ::Name("B"), bufferView, {}).GetBufferViewDescriptor().GetHash(0), bufferView.GetHash(0));
    }

    // The device mask is not stored: a pool limited to 0x2 comes back with the mask for all
    // devices, while its budget of 1 << 24 bytes is kept. A loaded pool therefore needs its mask
    // set again if it should cover fewer devices.
    TEST_F(ScopeAttachmentDescriptorsTest, PoolDescriptorsSpanEveryDeviceAfterLoading)
    {
        ResourcePoolDescriptor pool;
        EXPECT_EQ(pool.m_budgetInBytes, 0u);
        EXPECT_EQ(pool.m_deviceMask, 0xFFFFFFFFu);
        pool.m_budgetInBytes = 1 << 24;
        pool.m_deviceMask = 0x2;
        for (const ResourcePoolDescriptor& loaded : RoundTrips(pool))
        {
            EXPECT_EQ(loaded.m_budgetInBytes, 1u << 24);
            EXPECT_EQ(loaded.m_deviceMask, MultiDevice::AllDevices);
        }

        QueryPoolDescriptor queries;
        queries.m_budgetInBytes = 64;
        queries.m_count = 128;
        queries.m_type = static_cast<QueryType>(2);
        // Bit 36 is set on purpose. A mask squeezed into 32 bits anywhere on the way would come
        // back as 0xFF and fail the comparison, in streams as well as in JSON.
        queries.m_pipelineStatisticsMask = static_cast<PipelineStatisticsFlags>(0x10000000FFull);
        QueryPoolDescriptor fromJson;
        EXPECT_TRUE(LoadJson(StoreJson(queries), fromJson));
        for (const QueryPoolDescriptor& loaded : RoundTrips(queries))
        {
            EXPECT_EQ(loaded.m_count, 128u);
            EXPECT_EQ(loaded.m_budgetInBytes, 64u);
            EXPECT_EQ(loaded.m_type, static_cast<QueryType>(2));
            EXPECT_EQ(loaded.m_pipelineStatisticsMask, static_cast<PipelineStatisticsFlags>(0x10000000FFull));
        }
        EXPECT_EQ(fromJson.m_pipelineStatisticsMask, queries.m_pipelineStatisticsMask);
    }

    // Derived descriptors store their base as a first field named BaseClass1 and then add their
    // own. The resolve descriptor lists just its resolve id besides the base, so its view and its
    // load and store action have to travel inside BaseClass1; the round trips below confirm that
    // they arrive.
    TEST_F(ScopeAttachmentDescriptorsTest, StoredLayoutsAndRoundTrips)
    {
        struct Case
        {
            const char* m_id;
            ClassLayout m_layout;
        };
        const Case cases[] = {
            { "{B41084F9-ED52-49F1-A2FA-8F648B0EC0D4}", { "AttachmentLoadStoreAction", 1, { "ClearValue", "LoadAction", "StoreAction",
                "LoadActionStencil", "StoreActionStencil" } } },
            { "{04BBA36D-9A61-4E24-9CA0-7A4307C6A411}", { "ScopeAttachmentDescriptor", 0, { "AttachmentId", "LoadStoreAction" } } },
            { "{D40FFADC-DDD4-497A-877F-11E84FD96210}", { "BufferScopeAttachmentDescriptor", 3, { "BaseClass1", "BufferViewDescriptor" } } },
            { "{66523EB6-9D3A-4633-A708-ADD57FDD5CE2}", { "ImageScopeAttachmentDescriptor", 3, { "BaseClass1", "ImageViewDescriptor" } } },
            { "{8ADC8E2B-2221-487B-A13F-E14218292E39}", { "ResolveScopeAttachmentDescriptor", 2, { "BaseClass1", "ResolveAttachmentId" } } },
            { "{C4B9BF83-B171-4DB9-93D6-0879C7CEF5C2}", { "ResourcePoolDescriptor", 1, { "m_budgetInBytes" } } },
            { "{770C9C44-8E5D-4A23-87A4-2308CD2C5162}", { "QueryPoolDescriptor", 1, { "BaseClass1", "m_count", "m_type",
                "m_pipelineStatisticsMask" } } },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(Layout(VQ::Uuid::CreateString(c.m_id)), c.m_layout);
        }
        // These counts fail when an enumerator is added to or removed from the reflected enums,
        // though not when one is renamed.
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{1DB7E288-1C11-4316-B6A8-8D62BA963541}")).size(), 4u);
        EXPECT_EQ(EnumValues(VQ::Uuid::CreateString("{F580ED24-1537-47D8-90D6-2E620087BE14}")).size(), 3u);

        const ResolveScopeAttachmentDescriptor resolve(VQ::Name("Color"), VQ::Name("ColorResolved"),
            ImageViewDescriptor::Create(Format::R8G8B8A8_UNORM_SRGB, 0, 0), m_clearAction);
        for (const ResolveScopeAttachmentDescriptor& loaded : RoundTrips(resolve))
        {
            EXPECT_EQ(loaded.m_attachmentId, resolve.m_attachmentId);
            EXPECT_EQ(loaded.m_resolveAttachmentId, resolve.m_resolveAttachmentId);
            EXPECT_EQ(loaded.m_loadStoreAction, m_clearAction);
            EXPECT_EQ(loaded.GetViewDescriptor(), resolve.GetViewDescriptor());
        }
        ResolveScopeAttachmentDescriptor fromJson;
        EXPECT_TRUE(LoadJson(StoreJson(resolve), fromJson));
        EXPECT_EQ(fromJson.m_resolveAttachmentId, VQ::Name("ColorResolved"));
        EXPECT_EQ(fromJson.m_loadStoreAction, m_clearAction);

        // Shows how partial JSON is completed. StoreAction and LoadActionStencil are missing and
        // stay at Store and Load, and the absent stencil value leaves a clear value equal to
        // CreateDepth(1.0f). The view names just MipSliceMax, so its format remains Unknown and
        // its first mip 0.
        ImageScopeAttachmentDescriptor handWritten;
        EXPECT_TRUE(LoadJson(R"({"AttachmentId": "Depth", "LoadStoreAction": {"LoadAction": "Clear", "StoreActionStencil": "DontCare",
            "ClearValue": {"Type": "DepthStencil", "DepthStencilValue": {"Depth": 1.0}}}, "ImageViewDescriptor": {"MipSliceMax": 0}})", handWritten));
        EXPECT_EQ(handWritten.m_attachmentId, VQ::Name("Depth"));
        EXPECT_EQ(handWritten.m_loadStoreAction, AttachmentLoadStoreAction(ClearValue::CreateDepth(1.0f), AttachmentLoadAction::Clear,
            AttachmentStoreAction::Store, AttachmentLoadAction::Load, AttachmentStoreAction::DontCare));
        EXPECT_EQ(handWritten.GetViewDescriptor(), ImageViewDescriptor::Create(Format::Unknown, 0, 0));
    }
} // namespace
