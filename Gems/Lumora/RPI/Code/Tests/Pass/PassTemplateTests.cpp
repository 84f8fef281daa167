// Pass templates, pass requests and the pass asset: defaults and helpers, the
// product's object-stream form through its handler, the JSON source form,
// and products that are damaged or carry no template.

#include "PassRecordFixture.h"

#include <Lumora/RPI.Reflect/Asset/AssetHandler.h>
#include <Lumora/RPI.Reflect/Pass/ComputePassData.h>
#include <Lumora/RPI.Reflect/Pass/PassAsset.h>
#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <VqCore/Asset/AssetDataStream.h>

namespace RpiTest
{
    using namespace VQ::RPI;

    namespace
    {
        // Takes the local slot first, then the pass and attachment it refers to. The names are
        // only stored: nothing here checks that such a pass or attachment exists.
        PassConnection Connection(const char* slot, const char* pass, const char* attachment)
        {
            PassConnection connection;
            connection.m_localSlot = VQ::Name(slot);
            connection.m_attachmentRef.m_pass = VQ::Name(pass);
            connection.m_attachmentRef.m_attachment = VQ::Name(attachment);
            return connection;
        }

        // Sets just the two names. The rest keeps its defaults, so the request is enabled and has
        // no pass data or connections until the caller adds them.
        PassRequest Request(const char* name, const char* templateName)
        {
            PassRequest request;
            request.m_passName = VQ::Name(name);
            request.m_templateName = VQ::Name(templateName);
            return request;
        }

        //! A parent template with one slot, an owned image, a connection to it, a child request with its own
        //! pass data and an attachment override, and compute pass data of its own.
        PassTemplate FullTemplate()
        {
            // ExpectFullTemplate repeats these values as literals, so the two functions have to be
            // changed together. Where it matters the values differ from the defaults, so a field
            // lost in storage is noticed.
            PassTemplate passTemplate;
            passTemplate.m_name = VQ::Name("BloomParentTemplate");
            passTemplate.m_passClass = VQ::Name("ParentPass");
            PassSlot slot;
            slot.m_name = VQ::Name("Output");
            slot.m_slotType = PassSlotType::Output;
            slot.m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::RenderTarget;
            passTemplate.AddSlot(slot);
            PassImageAttachmentDesc image;
            image.m_name = VQ::Name("Bloom");
            // Only the width is changed. The height and depth multipliers stay at 1.
            image.m_sizeSource.m_multipliers.m_widthMultiplier = 0.5f;
            image.m_imageDescriptor.m_format = VQ::RHI::Format::R16G16B16A16_FLOAT;
            passTemplate.AddImageAttachment(image);
            // The buffer survives the object stream but not the JSON form, so the JSON test clears
            // it again and tells ExpectFullTemplate not to look for it.
            PassBufferAttachmentDesc buffer;
            buffer.m_name = VQ::Name("Histogram");
            buffer.m_bufferDescriptor.m_byteCount = 1024;
            passTemplate.AddBufferAttachment(buffer);
            passTemplate.AddOutputConnection(Connection("Output", "This", "Bloom"));
            PassFallbackConnection fallback;
            fallback.m_inputSlotName = VQ::Name("Input");
            fallback.m_outputSlotName = VQ::Name("Output");
            passTemplate.m_fallbackConnections.push_back(fallback);

            PassRequest child = Request("Downsample", "DownsampleTemplate");
            child.AddInputConnection(Connection("Input", "Parent", "Input"));
            child.m_executeAfterPasses.push_back(VQ::Name("Threshold"));
            // Requests are enabled by default, so only a false value can show that this flag was
            // really stored.
            child.m_passEnabled = false;
            // m_passData points to a base type, so the stored form must also record which class it
            // holds. If it did not, the cast in ExpectFullTemplate would give null after loading.
            auto childData = std::make_shared<ComputePassData>();
            childData->m_threadCountX = 8;
            child.m_passData = childData;
            // The override has the same name as the parent's image but lives in the child's own
            // list, so the two lists must not be mixed on loading.
            PassImageAttachmentDesc childImage;
            childImage.m_name = VQ::Name("Bloom");
            child.m_imageAttachmentOverrides.push_back(childImage);
            passTemplate.AddPassRequest(child);

            // This is a second object with a different field set: the thread count marks the
            // child's data and the fullscreen flag marks the template's. The checks can therefore
            // tell whether each came back to its own owner.
            auto data = std::make_shared<ComputePassData>();
            data->m_fullscreenDispatch = true;
            passTemplate.m_passData = data;
            // The default is a different value, 15, so a stage that was not stored would be seen.
            passTemplate.m_defaultShaderAttachmentStage = VQ::RHI::ScopeAttachmentStage::ComputeShader;
            return passTemplate;
        }

        // An ASSERT in a void helper returns from the helper only: the calling test goes on, but
        // it is still marked as failed. The sizes are asserted before the elements are indexed, so
        // a short list ends the check instead of reading past its end.
        void ExpectFullTemplate(const PassTemplate& loaded, bool withBuffer = true)
        {
            EXPECT_EQ(loaded.m_name, VQ::Name("BloomParentTemplate"));
            EXPECT_EQ(loaded.m_passClass, VQ::Name("ParentPass"));
            ASSERT_EQ(loaded.m_slots.size(), 1u);
            EXPECT_EQ(loaded.m_slots[0].m_slotType, PassSlotType::Output);
            EXPECT_EQ(loaded.m_slots[0].m_scopeAttachmentUsage, VQ::RHI::ScopeAttachmentUsage::RenderTarget);
            ASSERT_EQ(loaded.m_imageAttachments.size(), 1u);
            EXPECT_EQ(loaded.m_imageAttachments[0].m_sizeSource.m_multipliers.m_widthMultiplier, 0.5f);
            EXPECT_EQ(loaded.m_imageAttachments[0].m_imageDescriptor.m_format, VQ::RHI::Format::R16G16B16A16_FLOAT);
            // The count must match in both directions: one buffer when it is expected, and none
            // when the template was written without it.
            ASSERT_EQ(loaded.m_bufferAttachments.size(), withBuffer ? 1u : 0u);
            if (withBuffer)
            {
                EXPECT_EQ(loaded.m_bufferAttachments[0].m_bufferDescriptor.m_byteCount, 1024u);
            }
            ASSERT_EQ(loaded.m_connections.size(), 1u);
            EXPECT_EQ(loaded.m_connections[0].m_attachmentRef.m_pass, VQ::Name("This"));
            ASSERT_EQ(loaded.m_fallbackConnections.size(), 1u);
            EXPECT_EQ(loaded.m_fallbackConnections[0].m_outputSlotName, VQ::Name("Output"));
            ASSERT_EQ(loaded.m_passRequests.size(), 1u);
            const PassRequest& child = loaded.m_passRequests[0];
            EXPECT_EQ(child.m_templateName, VQ::Name("DownsampleTemplate"));
            ASSERT_EQ(child.m_connections.size(), 1u);
            EXPECT_EQ(child.m_connections[0].m_attachmentRef.m_pass, VQ::Name("Parent"));
            ASSERT_EQ(child.m_executeAfterPasses.size(), 1u);
            EXPECT_FALSE(child.m_passEnabled);
            // The cast yields the concrete class only if the loaded object really is one, so the
            // null check also tests that the type was kept, before the thread count is read.
            const auto* childData = VQ::RttiCast<ComputePassData>(child.m_passData.get());
            ASSERT_NE(childData, nullptr);
            EXPECT_EQ(childData->m_threadCountX, 8u);
            ASSERT_EQ(child.m_imageAttachmentOverrides.size(), 1u);
            const auto* data = VQ::RttiCast<ComputePassData>(loaded.m_passData.get());
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(data->m_fullscreenDispatch);
            EXPECT_EQ(loaded.m_defaultShaderAttachmentStage, VQ::RHI::ScopeAttachmentStage::ComputeShader);
        }
    } // namespace

    TEST_F(PassRecordTest, DefaultTemplateAndRequestAreEmptyEnabledAndUseAnyGraphicsStage)
    {
        const PassTemplate passTemplate;
        EXPECT_TRUE(passTemplate.m_name.IsEmpty());
        EXPECT_TRUE(passTemplate.m_slots.empty());
        EXPECT_TRUE(passTemplate.m_imageAttachments.empty());
        EXPECT_TRUE(passTemplate.m_bufferAttachments.empty());
        EXPECT_TRUE(passTemplate.m_connections.empty());
        EXPECT_TRUE(passTemplate.m_fallbackConnections.empty());
        EXPECT_TRUE(passTemplate.m_passRequests.empty());
        EXPECT_EQ(passTemplate.m_passData, nullptr);
        // The stage is compared as a number. FullTemplate sets ComputeShader over it, so the
        // stored form is tested with a value other than this one.
        EXPECT_EQ(static_cast<uint32_t>(passTemplate.m_defaultShaderAttachmentStage), 15u);

        const PassRequest request;
        // A request that says nothing about being enabled runs, so a pass has to be switched off
        // explicitly.
        EXPECT_TRUE(request.m_passEnabled);
        EXPECT_EQ(request.m_passData, nullptr);
        EXPECT_TRUE(request.m_connections.empty());
    }

    TEST_F(PassRecordTest, FindPassRequestAnswersTheFirstRequestOfTheName)
    {
        PassTemplate passTemplate;
        // A template without requests must answer null, not fail, because callers may ask before
        // anything was added.
        EXPECT_EQ(passTemplate.FindPassRequest(VQ::Name("Blur")), nullptr);
        // Adding does not reject or replace a request whose name is already taken. Both stay in
        // the list, and the order of adding decides which one is found.
        passTemplate.AddPassRequest(Request("Blur", "FirstTemplate"));
        passTemplate.AddPassRequest(Request("Blur", "SecondTemplate"));
        passTemplate.AddPassRequest(Request("Tonemap", "TonemapTemplate"));
        // The lookup comes after the last addition, because the answer is a pointer to an element
        // of the list and growing the list could move its elements.
        const PassRequest* found = passTemplate.FindPassRequest(VQ::Name("Blur"));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->m_templateName, VQ::Name("FirstTemplate"));
        // The addresses are compared, not the values: the answer is the stored request itself and
        // not a copy. Index 2 also shows that the second "Blur" still has its place in the list.
        EXPECT_EQ(passTemplate.FindPassRequest(VQ::Name("Tonemap")), &passTemplate.m_passRequests[2]);
        EXPECT_EQ(passTemplate.FindPassRequest(VQ::Name("Missing")), nullptr);
    }

    TEST_F(PassRecordTest, SetTemplateForTestingKeepsOnlyACopyOfTheLastTemplate)
    {
        PassAsset asset;
        EXPECT_EQ(asset.GetPassTemplate(), nullptr);
        PassTemplate first;
        first.m_name = VQ::Name("First");
        asset.SetPassTemplateForTestingOnly(first);
        PassTemplate second;
        second.m_name = VQ::Name("Second");
        asset.SetPassTemplateForTestingOnly(second);
        // Changing the local template after it was handed over must not reach the asset. If the
        // asset kept a reference, the name below would be "ChangedAfterwards" and not "Second".
        second.m_name = VQ::Name("ChangedAfterwards");
        ASSERT_NE(asset.GetPassTemplate(), nullptr);
        EXPECT_EQ(asset.GetPassTemplate()->m_name, VQ::Name("Second"));
        EXPECT_NE(asset.GetPassTemplate().get(), &second);
    }

    TEST_F(PassRecordTest, PassAssetSavesAndLoadsThroughItsHandlerAsAnXmlObjectStream)
    {
        // Building the handler is enough to ask for its texts, extension and type id. The test
        // then saves and loads a pass asset with the fixture's stream helpers.
        AssetHandler<PassAsset> handler;
        EXPECT_STREQ(handler.GetAssetTypeDisplayName(), "Pass");
        EXPECT_STREQ(handler.GetGroup(), "RenderingPipeline");
        VQStd::vector<VQStd::string> extensions;
        handler.GetAssetTypeExtensions(extensions);
        ASSERT_EQ(extensions.size(), 1u);
        EXPECT_EQ(extensions[0], "pass");
        // The id is spelled out instead of being taken from the class, so an accidental change of
        // the class's id fails here. Products already written carry the id and would no longer
        // match.
        EXPECT_EQ(handler.GetAssetType(), VQ::Uuid::CreateString("{FBAF94C2-6617-491E-8269-55DBC9845539}"));

        PassAsset asset;
        asset.SetPassTemplateForTestingOnly(FullTemplate());
        const std::vector<VQ::u8> bytes = SaveStream(asset);
        // The bytes must not be empty, since the next line reads the first one.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], '<') << "the product is written in the XML form";

        // The target is a fresh asset without a template, so whatever the check finds can only
        // have come from the bytes.
        PassAsset loaded;
        ASSERT_TRUE(LoadStream(loaded, bytes)) << Reported();
        ASSERT_NE(loaded.GetPassTemplate(), nullptr);
        ExpectFullTemplate(*loaded.GetPassTemplate());
    }

    TEST_F(PassRecordTest, SourceDocumentOfClassPassAssetReadsTheTemplateAndWritesItBackEqual)
    {
        // The outer object names the class, and the asset's own fields sit under ClassData. Inside
        // PassData, "$type" names the concrete class, because the field itself only knows the base
        // type.
        const char* source = R"({
            "Type": "JsonSerialization",
            "Version": 1,
            "ClassName": "PassAsset",
            "ClassData": {
                "PassTemplate": {
                    "Name": "LuminanceTemplate",
                    "PassClass": "ComputePass",
                    "Slots": [ { "Name": "Input", "SlotType": "Input", "ScopeAttachmentUsage": "Shader" } ],
                    "PassData": { "$type": "ComputePassData", "ThreadCountX": 16, "FullscreenDispatch": true }
                }
            }
        })";
        // The same settings serve this load and the rereading at the end of the test, so both see
        // the same registrations.
        const VQ::JsonDeserializerSettings settings = LoadSettings();
        PassAsset asset;
        const auto outcome =
            VQ::JsonSerializationUtils::LoadObjectFromStringByType(&asset, VQ::VqTypeInfo<PassAsset>::Uuid(), source, &settings);
        // GoogleTest evaluates the streamed message only when the check fails, so GetError is not
        // called on a successful outcome.
        ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError().c_str();
        ASSERT_NE(asset.GetPassTemplate(), nullptr);
        const PassTemplate& loaded = *asset.GetPassTemplate();
        EXPECT_EQ(loaded.m_passClass, VQ::Name("ComputePass"));
        ASSERT_EQ(loaded.m_slots.size(), 1u);
        EXPECT_EQ(loaded.m_slots[0].m_slotType, PassSlotType::Input);
        const auto* data = VQ::RttiCast<ComputePassData>(loaded.m_passData.get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_threadCountX, 16u);

        // Written again (as the pass system writes templates) and read back, the template is the same.
        // The buffer descriptor's optional owner device has no JSON form, so the written template owns no buffer.
        PassTemplate written = FullTemplate();
        written.m_bufferAttachments.clear();
        PassAsset wrapper;
        wrapper.SetPassTemplateForTestingOnly(written);
        VQStd::vector<char> text;
        VQ::IO::BasicByteContainerStream<VQStd::vector<char>> out(&text);
        // The serializer needs both contexts: one describes the classes and their fields, the
        // other knows the JSON serializers registered for particular types.
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_serializeContext = &Context();
        storeSettings.m_registrationContext = &m_application.Registration();
        const auto saved =
            VQ::JsonSerializationUtils::SaveObjectToStreamByType(&wrapper, VQ::VqTypeInfo<PassAsset>::Uuid(), out, nullptr, &storeSettings);
        ASSERT_TRUE(saved.IsSuccess()) << saved.GetError().c_str() << Reported();
        PassAsset reread;
        // The view is given its length explicitly because the vector holds only the bytes that
        // were written, with no terminating zero.
        const auto again = VQ::JsonSerializationUtils::LoadObjectFromStringByType(
            &reread, VQ::VqTypeInfo<PassAsset>::Uuid(), VQStd::string_view(text.data(), text.size()), &settings);
        ASSERT_TRUE(again.IsSuccess()) << again.GetError().c_str();
        ASSERT_NE(reread.GetPassTemplate(), nullptr);
        ExpectFullTemplate(*reread.GetPassTemplate(), false);
    }

    TEST_F(PassRecordTest, PassAssetWithoutTemplateLoadsWithANullTemplate)
    {
        PassAsset empty;
        const std::vector<VQ::u8> bytes = SaveStream(empty);
        PassAsset loaded;
        // The target starts with a template on purpose. If the stream simply left out the null,
        // the old template would remain, so a null afterwards proves that loading replaced it.
        loaded.SetPassTemplateForTestingOnly(PassTemplate());
        ASSERT_TRUE(LoadStream(loaded, bytes)) << Reported();
        EXPECT_EQ(loaded.GetPassTemplate(), nullptr);
    }

    TEST_F(PassRecordTest, DamagedPassProductsAreRefusedOrLoadWhatIsReadable)
    {
        PassAsset asset;
        asset.SetPassTemplateForTestingOnly(FullTemplate());
        const std::vector<VQ::u8> good = SaveStream(asset);
        // The XML is kept as text, so it can be cut in half and searched for a field below.
        const std::string text(good.begin(), good.end());

        const struct
        {
            const char* m_label;
            std::string m_bytes;
        } cases[] = {
            { "empty", "" },
            { "not a stream", "this is not an object stream" },
            { "cut in half", text.substr(0, text.size() / 2) },
            { "XML of another root", R"(<ObjectStream version="3"><Class name="Other" type="{00000000-0000-0000-0000-000000000001}"/></ObjectStream>)" },
        };
        // Each row starts from a fresh asset and has to be refused outright. Half of the text
        // leaves XML elements unclosed, while the last row is well-formed XML whose root class is
        // not the pass asset.
        for (const auto& c : cases)
        {
            PassAsset loaded;
            const std::vector<VQ::u8> bytes(c.m_bytes.begin(), c.m_bytes.end());
            EXPECT_FALSE(LoadStream(loaded, bytes)) << c.m_label;
        }
        // A slot type whose value names no constant loads as that number and reads as uninitialised text.
        std::string odd = text;
        // Output is stored as the number 2. The template has a single slot and its child request
        // has none, so the first match is that slot's type.
        const std::string slotTypeField = R"(field="SlotType" value="2")";
        const std::size_t at = odd.find(slotTypeField);
        // If the way the field is written ever changes, the test stops here and prints the whole
        // text, instead of calling replace with a position that does not exist.
        ASSERT_NE(at, std::string::npos) << text;
        odd.replace(at, slotTypeField.size(), R"(field="SlotType" value="77")");
        PassAsset loaded;
        // Unlike the damaged streams this one must load: the reader does not check the number
        // against the enumerators. Code that uses a loaded slot type therefore has to cope with
        // values such as 77.
        ASSERT_TRUE(LoadStream(loaded, std::vector<VQ::u8>(odd.begin(), odd.end()))) << Reported();
        ASSERT_NE(loaded.GetPassTemplate(), nullptr);
        EXPECT_STREQ(ToString(loaded.GetPassTemplate()->m_slots[0].m_slotType), "Uninitialized");
    }
} // namespace RpiTest
