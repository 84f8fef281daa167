// Slots, connections and attachment descriptions: defaults, the slot type's
// text and access, the size multipliers, and their JSON and object-stream forms.

#include "PassRecordFixture.h"

#include <Lumora/RPI.Reflect/Pass/PassAttachmentDesc.h>
#include <Lumora/RPI.Reflect/Pass/PassConnection.h>
#include <Lumora/RPI.Reflect/Pass/PassSlot.h>

#include <cmath>
#include <limits>

namespace RpiTest
{
    using namespace VQ::RPI;
    using VQ::RHI::ScopeAttachmentAccess;
    using VQ::RHI::Size;

    // The casts let the test reach numbers that stand for no direction. 0, 4 and 99 must all give
    // the fallback text, because a slot read from a stream can hold a number that names no
    // enumerator and its text may still be asked for.
    TEST(PassSlotTypeTest, ToStringNamesTheThreeDirectionsAndUninitializedOtherwise)
    {
        const struct
        {
            uint32_t m_value;
            const char* m_text;
        } cases[] = { { 0, "Uninitialized" }, { 1, "Input" }, { 2, "Output" }, { 3, "InputOutput" }, { 4, "Uninitialized" },
            { 99, "Uninitialized" } };
        // The raw number is streamed into the message because the three fallback rows share one
        // text, so the text alone would not tell which row failed.
        for (const auto& c : cases)
        {
            EXPECT_STREQ(ToString(static_cast<PassSlotType>(c.m_value)), c.m_text) << c.m_value;
        }
    }

    // The three directions map to read, write and read-write access. The uninitialised slot type
    // is compared as a plain number: it gives 4 and not 0, so an access of zero cannot be used as
    // the sign of a slot that was never set up.
    TEST(PassSlotTypeTest, AttachmentAccessHasTheSlotTypesNumber)
    {
        EXPECT_EQ(GetAttachmentAccess(PassSlotType::Input), ScopeAttachmentAccess::Read);
        EXPECT_EQ(GetAttachmentAccess(PassSlotType::Output), ScopeAttachmentAccess::Write);
        EXPECT_EQ(GetAttachmentAccess(PassSlotType::InputOutput), ScopeAttachmentAccess::ReadWrite);
        EXPECT_EQ(static_cast<uint32_t>(GetAttachmentAccess(PassSlotType::Uninitialized)), 4u);
    }

    // Each extent is multiplied on its own and a fractional result goes up to the next whole
    // number: 5 x 0.5 = 2.5 becomes 3, 1 x 0.25 becomes 1, and 1023 x 0.5 = 511.5 becomes 512.
    // Rounding up keeps a small extent from vanishing under a positive multiplier, while a
    // multiplier of exactly 0 does give 0.
    TEST(PassAttachmentSizeMultipliersTest, ApplyModifiersScalesEachExtentAndRoundsUp)
    {
        // Ordered comparisons with a NaN are false, so a range check that only asks whether the
        // product is too small or too large would let it through. The last row makes sure that it
        // ends as 0, like the infinite and the 4e30 products beside it.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const struct
        {
            Size m_size;
            float m_width, m_height, m_depth;
            Size m_expected;
        } cases[] = {
            { Size(1920, 1080, 4), 1.0f, 1.0f, 1.0f, Size(1920, 1080, 4) },
            { Size(5, 1, 1), 0.5f, 0.25f, 1.0f, Size(3, 1, 1) },
            { Size(1024, 768, 2), 0.0f, 2.0f, 0.0f, Size(0, 1536, 0) },
            { Size(1023, 767, 1), 0.5f, 0.5f, 1.0f, Size(512, 384, 1) },
            // An extent no 32-bit extent holds (negative, past 2^32 - 1, or not a number) is empty, never the
            // low bits of a larger integer: -1 would be the largest extent, 3 x 2^31 would be 2^31.
            { Size(2, 1, 1), -0.5f, 1.0f, 1.0f, Size(0, 1, 1) },
            { Size(0x80000000u, 3, 1), 3.0f, 1.0f, 1.0f, Size(0, 3, 1) },
            { Size(0xFFFFFF00u, 1, 1), 1.0f, 1.0f, 1.0f, Size(0xFFFFFF00u, 1, 1) },
            { Size(4, 4, 4), nan, std::numeric_limits<float>::infinity(), 1e30f, Size(0, 0, 0) },
        };
        for (const auto& c : cases)
        {
            // The three multipliers are set for each row, so no row depends on the one before.
            // 0xFFFFFF00 is the largest float below 2^32, which is why it can pass through a
            // multiplier of 1 unchanged and marks the upper edge of the accepted range.
            PassAttachmentSizeMultipliers multipliers;
            multipliers.m_widthMultiplier = c.m_width;
            multipliers.m_heightMultiplier = c.m_height;
            multipliers.m_depthMultiplier = c.m_depth;
            const Size scaled = multipliers.ApplyModifiers(c.m_size);
            // The extents are compared one by one, so a failure shows the input and multiplier of
            // the axis that went wrong. In the rows with one bad extent this also proves that the
            // other two are still scaled normally.
            EXPECT_EQ(scaled.m_width, c.m_expected.m_width) << c.m_size.m_width << " x " << c.m_width;
            EXPECT_EQ(scaled.m_height, c.m_expected.m_height) << c.m_size.m_height << " x " << c.m_height;
            EXPECT_EQ(scaled.m_depth, c.m_expected.m_depth) << c.m_size.m_depth << " x " << c.m_depth;
        }
    }

    // These defaults are what a slot has for any key its JSON leaves out, so changing one changes
    // the meaning of pass files that rely on the omission.
    TEST_F(PassRecordTest, DefaultSlotAutoBindsAnUninitializedSlotThatLoadsAndStores)
    {
        const PassSlot slot;
        EXPECT_TRUE(slot.m_name.IsEmpty());
        // Unlike the slot's own name, the shader input name does not start empty. It starts as a
        // reserved word, so code that looks for a slot without an explicit shader input must
        // compare with that word and not test for emptiness.
        EXPECT_EQ(slot.m_shaderInputName, VQ::Name("AutoBind"));
        EXPECT_TRUE(slot.m_shaderImageDimensionsConstant.IsEmpty());
        EXPECT_EQ(slot.m_shaderInputArrayIndex, 0);
        EXPECT_EQ(slot.m_slotType, PassSlotType::Uninitialized);
        EXPECT_EQ(slot.m_scopeAttachmentUsage, VQ::RHI::ScopeAttachmentUsage::Uninitialized);
        EXPECT_EQ(slot.m_scopeAttachmentStage, VQ::RHI::ScopeAttachmentStage::Uninitialized);
        // Both view descriptions are held by pointer and start as null, so a reader has to check
        // them before looking inside.
        EXPECT_EQ(slot.m_imageViewDesc, nullptr);
        EXPECT_EQ(slot.m_bufferViewDesc, nullptr);
        EXPECT_EQ(slot.m_loadStoreAction.m_loadAction, VQ::RHI::AttachmentLoadAction::Load);
        EXPECT_EQ(slot.m_loadStoreAction.m_storeAction, VQ::RHI::AttachmentStoreAction::Store);
        EXPECT_EQ(slot.m_loadStoreAction.m_loadActionStencil, VQ::RHI::AttachmentLoadAction::Load);
        EXPECT_EQ(slot.m_loadStoreAction.m_storeActionStencil, VQ::RHI::AttachmentStoreAction::Store);
        EXPECT_TRUE(slot.m_formatFallbacks.empty());
        // The slot's own accessor agrees with the free function for the uninitialised type: both
        // give the number 4.
        EXPECT_EQ(slot.GetAttachmentAccess(), static_cast<ScopeAttachmentAccess>(4));

        // The stored form keeps the reserved shader input name and reads back into an equal slot.
        const PassSlot copy = RoundTrip(slot);
        EXPECT_EQ(copy.m_shaderInputName, VQ::Name("AutoBind"));
        EXPECT_EQ(copy.m_slotType, PassSlotType::Uninitialized);
    }

    TEST_F(PassRecordTest, SlotReadsEveryFieldFromJsonByName)
    {
        PassSlot slot;
        // Enumerators and formats are given by their names, not by numbers. The document leaves
        // out BufferViewDesc and the two stencil actions, so the load must also succeed when keys
        // are absent.
        ASSERT_TRUE(LoadJson(slot, R"({
            "Name": "DepthOutput",
            "ShaderInputName": "m_depth",
            "ShaderImageDimensionsConstant": "m_depthSize",
            "ShaderInputArrayIndex": 2,
            "SlotType": "InputOutput",
            "ScopeAttachmentUsage": "DepthStencil",
            "ScopeAttachmentStage": "EarlyFragmentTest",
            "ImageViewDesc": { "MipSliceMin": 1 },
            "LoadStoreAction": { "LoadAction": "Clear", "StoreAction": "DontCare" },
            "FormatFallbacks": [ "D32_FLOAT_S8X24_UINT", "D24_UNORM_S8_UINT" ]
        })"));
        EXPECT_EQ(slot.m_name, VQ::Name("DepthOutput"));
        EXPECT_EQ(slot.m_shaderInputName, VQ::Name("m_depth"));
        EXPECT_EQ(slot.m_shaderImageDimensionsConstant, VQ::Name("m_depthSize"));
        EXPECT_EQ(slot.m_shaderInputArrayIndex, 2);
        EXPECT_EQ(slot.m_slotType, PassSlotType::InputOutput);
        // The access has no key of its own in the document. It follows from SlotType, so the two
        // cannot disagree.
        EXPECT_EQ(slot.GetAttachmentAccess(), ScopeAttachmentAccess::ReadWrite);
        EXPECT_EQ(slot.m_scopeAttachmentUsage, VQ::RHI::ScopeAttachmentUsage::DepthStencil);
        EXPECT_EQ(slot.m_scopeAttachmentStage, VQ::RHI::ScopeAttachmentStage::EarlyFragmentTest);
        // The object exists only because the document has an ImageViewDesc key. The assertion ends
        // the test on null, before the next line reads through the pointer.
        ASSERT_NE(slot.m_imageViewDesc, nullptr);
        EXPECT_EQ(slot.m_imageViewDesc->m_mipSliceMin, 1);
        EXPECT_EQ(slot.m_bufferViewDesc, nullptr);
        EXPECT_EQ(slot.m_loadStoreAction.m_loadAction, VQ::RHI::AttachmentLoadAction::Clear);
        EXPECT_EQ(slot.m_loadStoreAction.m_storeAction, VQ::RHI::AttachmentStoreAction::DontCare);
        ASSERT_EQ(slot.m_formatFallbacks.size(), 2u);
        // Checking the second entry, and not only the count, shows that the fallbacks keep the
        // order in which they were written.
        EXPECT_EQ(slot.m_formatFallbacks[1], VQ::RHI::Format::D24_UNORM_S8_UINT);

        const PassSlot copy = RoundTrip(slot);
        EXPECT_EQ(copy.m_name, slot.m_name);
        EXPECT_EQ(copy.m_slotType, PassSlotType::InputOutput);
        // The view description sits behind a pointer, so the round trip has to write the object it
        // points to and build one again on reading. A null here would mean that only the outer
        // slot was stored.
        ASSERT_NE(copy.m_imageViewDesc, nullptr);
        EXPECT_EQ(copy.m_imageViewDesc->m_mipSliceMin, 1);
        EXPECT_EQ(copy.m_formatFallbacks, slot.m_formatFallbacks);
    }

    TEST_F(PassRecordTest, SlotWithAnUnknownSlotTypeKeepsItsDefaultAndTheOtherFields)
    {
        PassSlot slot;
        // The result of the load is deliberately not tested: what counts is the state left behind.
        // The unknown word must not reach the slot type, and it must not cost the slot its name
        // either.
        LoadJson(slot, R"({ "Name": "Broken", "SlotType": "Sideways" })");
        EXPECT_EQ(slot.m_name, VQ::Name("Broken"));
        EXPECT_EQ(slot.m_slotType, PassSlotType::Uninitialized);
    }

    // Pass files are outside input: an array index the field cannot hold is refused, never wrapped into
    // another element of the shader input.
    TEST_F(PassRecordTest, AnArrayIndexTheSlotCannotHoldLeavesItsDefault)
    {
        // The four texts fail in different ways: one past the largest 16-bit unsigned number,
        // below zero, not a number at all, and a number far beyond any integer field.
        for (const char* index : { "65536", "-1", "\"two\"", "1e30" })
        {
            PassSlot slot;
            // The text is pasted in without added quotes, so the first two and the last become
            // JSON numbers, while the third brings its own quotes and becomes a JSON string.
            const std::string json = std::string(R"({ "Name": "Hostile", "ShaderInputArrayIndex": )") + index + " }";
            rapidjson::Document document;
            document.Parse(json.c_str());
            // The document has to be valid JSON, otherwise the index would stay 0 merely because
            // nothing was loaded. This way the value reaches the field and it is the field that
            // turns it down.
            ASSERT_FALSE(document.HasParseError()) << json;
            // As above, only the slot's state is judged, not the result code of the load.
            VQ::JsonSerialization::Load(&slot, VQ::VqTypeInfo<PassSlot>::Uuid(), document, LoadSettings());
            EXPECT_EQ(slot.m_shaderInputArrayIndex, 0) << index;
        }
    }

    TEST_F(PassRecordTest, DefaultAttachmentDescriptionIsTransientWithUnitMultipliersAndNoSources)
    {
        const PassImageAttachmentDesc desc;
        EXPECT_TRUE(desc.m_name.IsEmpty());
        EXPECT_EQ(desc.m_lifetime, VQ::RHI::AttachmentLifetimeType::Transient);
        EXPECT_TRUE(desc.m_sizeSource.m_source.m_pass.IsEmpty());
        EXPECT_TRUE(desc.m_sizeSource.m_source.m_attachment.IsEmpty());
        // With all three at 1, ApplyModifiers gives back the source size as it was, as in the 1920
        // x 1080 x 4 row, so a description that names only a size source takes that size unscaled.
        EXPECT_EQ(desc.m_sizeSource.m_multipliers.m_widthMultiplier, 1.0f);
        EXPECT_EQ(desc.m_sizeSource.m_multipliers.m_heightMultiplier, 1.0f);
        EXPECT_EQ(desc.m_sizeSource.m_multipliers.m_depthMultiplier, 1.0f);
        EXPECT_TRUE(desc.m_arraySizeSource.m_pass.IsEmpty());
        EXPECT_TRUE(desc.m_formatSource.m_attachment.IsEmpty());
        EXPECT_TRUE(desc.m_multisampleSource.m_pass.IsEmpty());
        // An asset can be referred to by path or by id. Both have to be empty for the description
        // to refer to no asset.
        EXPECT_TRUE(desc.m_assetRef.m_filePath.empty());
        EXPECT_FALSE(desc.m_assetRef.m_assetId.IsValid());
        EXPECT_FALSE(desc.m_generateFullMipChain);
        EXPECT_TRUE(desc.m_formatFallbacks.empty());
    }

    TEST_F(PassRecordTest, ImageAttachmentDescriptionReadsItsBaseFieldsAndItsOwn)
    {
        PassImageAttachmentDesc desc;
        // Name, Lifetime and the sources stand at the same level as ImageDescriptor and
        // GenerateFullMipChain: fields of the base description are not nested under a key of their
        // own.
        ASSERT_TRUE(LoadJson(desc, R"({
            "Name": "HalfResColor",
            "Lifetime": "Imported",
            "SizeSource": {
                "Source": { "Pass": "Parent", "Attachment": "ColorInput" },
                "Multipliers": { "WidthMultiplier": 0.5, "HeightMultiplier": 0.5 }
            },
            "FormatSource": { "Pass": "Pipeline", "Attachment": "Color" },
            "AssetRef": { "FilePath": "textures/noise.attimage" },
            "ImageDescriptor": { "Format": "R16G16B16A16_FLOAT", "MipLevels": 3 },
            "GenerateFullMipChain": true,
            "FormatFallbacks": [ "R32G32B32A32_FLOAT" ]
        })"));
        EXPECT_EQ(desc.m_name, VQ::Name("HalfResColor"));
        EXPECT_EQ(desc.m_lifetime, VQ::RHI::AttachmentLifetimeType::Imported);
        EXPECT_EQ(desc.m_sizeSource.m_source.m_pass, VQ::Name("Parent"));
        EXPECT_EQ(desc.m_sizeSource.m_source.m_attachment, VQ::Name("ColorInput"));
        EXPECT_EQ(desc.m_sizeSource.m_multipliers.m_widthMultiplier, 0.5f);
        // DepthMultiplier is missing from the document, so it keeps its default of 1 although its
        // two neighbours were read. Exact comparison works because 0.5 and 1.0 have exact float
        // forms.
        EXPECT_EQ(desc.m_sizeSource.m_multipliers.m_depthMultiplier, 1.0f);
        EXPECT_EQ(desc.m_formatSource.m_pass, VQ::Name("Pipeline"));
        EXPECT_EQ(desc.m_assetRef.m_filePath, "textures/noise.attimage");
        EXPECT_EQ(desc.m_imageDescriptor.m_format, VQ::RHI::Format::R16G16B16A16_FLOAT);
        EXPECT_EQ(desc.m_imageDescriptor.m_mipLevels, 3);
        EXPECT_TRUE(desc.m_generateFullMipChain);
        ASSERT_EQ(desc.m_formatFallbacks.size(), 1u);

        // The values compared below differ from the defaults, so a field dropped on writing or
        // reading shows up as a default in the copy.
        const PassImageAttachmentDesc copy = RoundTrip(desc);
        EXPECT_EQ(copy.m_name, desc.m_name);
        EXPECT_EQ(copy.m_lifetime, desc.m_lifetime);
        EXPECT_EQ(copy.m_sizeSource.m_source.m_attachment, VQ::Name("ColorInput"));
        EXPECT_EQ(copy.m_sizeSource.m_multipliers.m_heightMultiplier, 0.5f);
        EXPECT_EQ(copy.m_imageDescriptor.m_mipLevels, 3);
        EXPECT_TRUE(copy.m_generateFullMipChain);
    }

    TEST_F(PassRecordTest, ConnectionsStoreTheirNamesAsText)
    {
        // The first record is checked in the writing direction and the two after it in the reading
        // direction. Between them they fix the key names, which differ from the member names in
        // places, such as Input for m_inputSlotName.
        PassConnection connection;
        connection.m_localSlot = VQ::Name("Input");
        connection.m_attachmentRef.m_pass = VQ::Name("Parent");
        connection.m_attachmentRef.m_attachment = VQ::Name("SceneColor");
        const rapidjson::Document json = StoreJson(connection);
        // rapidjson's operator[] needs an object, so the test has to stop here if anything else
        // was written.
        ASSERT_TRUE(json.IsObject());
        EXPECT_STREQ(json["LocalSlot"].GetString(), "Input");
        EXPECT_STREQ(json["AttachmentRef"]["Pass"].GetString(), "Parent");
        EXPECT_STREQ(json["AttachmentRef"]["Attachment"].GetString(), "SceneColor");

        PassFallbackConnection fallback;
        ASSERT_TRUE(LoadJson(fallback, R"({ "Input": "ColorIn", "Output": "ColorOut" })"));
        EXPECT_EQ(fallback.m_inputSlotName, VQ::Name("ColorIn"));
        EXPECT_EQ(fallback.m_outputSlotName, VQ::Name("ColorOut"));

        PipelineGlobalConnection global;
        ASSERT_TRUE(LoadJson(global, R"({ "GlobalName": "SceneDepth", "Slot": "DepthOutput" })"));
        EXPECT_EQ(global.m_globalName, VQ::Name("SceneDepth"));
        EXPECT_EQ(global.m_slot, VQ::Name("DepthOutput"));
    }
} // namespace RpiTest
