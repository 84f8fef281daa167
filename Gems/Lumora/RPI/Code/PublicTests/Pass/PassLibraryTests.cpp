// The pass library over a running asset system and the test hardware
// interface: built-in templates, registration and its refusals, format
// validation, pass assets, template mappings and their reloads, the pass
// index and its searches.

#include <Tests/RPI/PassTestFixture.h>

#include <Lumora/RPI.Public/Pass/PassLibrary.h>
#include <Lumora/RPI.Public/Pass/PassSystemTemplateNotificationBus.h>
#include <Lumora/RPI.Public/RenderPipeline.h>
#include <Lumora/RPI.Reflect/Pass/PassRecords.h>
#include <Lumora/RPI.Reflect/System/AssetAliases.h>

#include <RHI/TestDevice.h>

#include <Tests/Asset/AssetEventListener.h>
#include <Tests/RPI/ProductAssetFixture.h>
#include <Tests/Support/CallbackMatrix.h>

#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace RpiTest
{
    // Every case drives one PassLibrary, held by value in the fixture, through its public calls
    // and then reads the outcome back through lookups, pass lists and the messages caught by
    // m_trace. Helpers turn a template into a catalogued product, a table of names into a mapping
    // asset, and a template into a live registered pass. Reloads are played by sending
    // OnAssetReloaded on the asset bus at the id the library loaded. The lists hold raw pass
    // pointers, so the fixture owns the passes. Later cases change the library from inside its own
    // walks and notifications, where order and reentrancy matter most.
    class PassLibraryTest : public ProductAssetTest
    {
    protected:
        void SetUp() override
        {
            // The base goes first because Context() and Register() come from it. The types are
            // reflected before Init and before a product is saved or a mapping parsed, since those
            // steps work from the reflected description.
            ProductAssetTest::SetUp();
            VQ::Data::AssetId::Reflect(Context());
            ReflectPassRecords(Context());
            AssetAliases::Reflect(Context());
            m_passHandler = Register<AssetHandler<PassAsset>>();
            Register<AnyAssetHandler>();
            m_library.Init();
            // Cleared last, so that a case which compares the whole list of warnings or counts
            // errors starts from nothing, whatever start-up printed.
            m_trace.Clear();
        }
        void TearDown() override
        {
            // Undoes SetUp from the far end: first the references to the passes, then the library,
            // then the base. Some cases have shut the library down by now, so Shutdown has to bear
            // a second call.
            m_passes.clear();
            m_library.Shutdown();
            ProductAssetTest::TearDown();
        }

        //! A pass asset product of the template (or of none) under a new id, entered in the catalog.
        AssetId AddPassProduct(const char* file, const PassTemplate* passTemplate)
        {
            // Held by a reference, which deletes it, as the handler's save expects.
            Asset<PassAsset> asset(new PassAsset, VQ::Data::AssetLoadBehavior::Default);
            // A null template leaves the asset without one, which is how the product for the "does
            // not contain a pass template" error is made.
            if (passTemplate)
            {
                asset->SetPassTemplateForTestingOnly(*passTemplate);
            }
            // The guid is derived from the file name, so two products in one case need two names:
            // with "bloom.pass" used twice the second would claim the id of the first. The sub id
            // 0 is the one Aliases writes for its entries; with another value a mapping could not
            // reach the product.
            const AssetId id(VQ::Uuid::CreateName(file), 0);
            AddProduct(id, file, Save(*m_passHandler, *asset.Get()), VQ::VqTypeInfo<PassAsset>::Uuid());
            return id;
        }

        //! An alias table from template names to pass asset ids, read as a mapping source would be.
        AssetAliases Aliases(const std::vector<std::pair<std::string, AssetId>>& entries)
        {
            // The table is built as text and parsed, so names go in unescaped and must not contain
            // quotes or backslashes. One entry Bloom gives
            // {"AssetMapping":{"Bloom":{"guid":"...","subId":0}}}.
            std::string json = R"({"AssetMapping":{)";
            for (std::size_t index = 0; index < entries.size(); ++index)
            {
                // The comma goes before each entry but the first, so an empty table still closes
                // to valid JSON. Wrapping the quote in std::string is what makes the + a string
                // concatenation instead of an addition of pointers.
                json += (index ? "," : "") + std::string("\"") + entries[index].first + R"(":{"guid":")" +
                    entries[index].second.m_guid.ToString<std::string>() + R"(","subId":0})";
            }
            json += "}}";
            rapidjson::Document document;
            document.Parse(json.c_str());
            AssetAliases aliases;
            VQ::JsonDeserializerSettings settings;
            settings.m_serializeContext = Context();
            settings.m_registrationContext = &m_application.Registration();
            // Only a halted load is rejected here. An entry that was skipped without halting shows
            // up in the size comparison that follows, which prints the JSON and the warnings.
            EXPECT_NE(VQ::JsonSerialization::Load(&aliases, VQ::VqTypeInfo<AssetAliases>::Uuid(), document, settings).GetProcessing(),
                VQ::JsonSerializationResult::Processing::Halted);
            EXPECT_EQ(aliases.GetAssetMapping().size(), entries.size()) << json << ::testing::PrintToString(Warnings());
            return aliases;
        }

        //! A ready mapping asset holding the table.
        Asset<AnyAsset> Mapping(const char* name, const std::vector<std::pair<std::string, AssetId>>& entries)
        {
            Asset<AnyAsset> asset;
            // EXPECT instead of ASSERT, because a fatal assertion returns without a value and
            // cannot stand in a function that returns one. That is why the null check follows
            // before the asset is touched.
            EXPECT_TRUE(AnyAssetCreator::CreateAnyAsset(VQStd::any(Aliases(entries)), AssetId(VQ::Uuid::CreateName(name), 0), asset));
            if (asset.Get())
            {
                asset->SetReady();
            }
            return asset;
        }

        //! A live pass of the template, registered with the library as the pass system would.
        Pass* AddPass(const char* name, const std::shared_ptr<PassTemplate>& passTemplate)
        {
            // The local reference keeps the pass alive until m_passes has taken its own. The raw
            // pointer returned stays valid until m_passes is cleared, also after the pass has been
            // removed from the library. The template need not be registered, nor the library
            // running.
            Ptr<TestPass> pass = TestPass::Create(MakeDescriptor(name, passTemplate));
            m_library.AddPass(pass.get());
            m_passes.push_back(Ptr<Pass>(pass.get()));
            return pass.get();
        }

        std::vector<std::string> Warnings() const { return m_trace.Warnings(); }

        // The device supports two colour formats only, so that format validation has something to replace.
        VqTest::Rhi::TestRhiEnvironment m_rhi{ 1,
            [](VqTest::Rhi::TestFactory& factory)
            {
                // This is the format the fallback list in the format case ends on. Adding a format
                // here can change which replacement that case gets, because its other candidates
                // count as unsupported only by being absent.
                factory.SupportFormatOnNewDevices(VQ::RHI::Format::R32G32B32A32_FLOAT, VQ::RHI::FormatCapabilities::Sample);
                factory.SupportFormatOnNewDevices(VQ::RHI::Format::R8G8B8A8_UNORM, VQ::RHI::FormatCapabilities::Sample);
                // The one depth format offered, so a D16_UNORM attachment has a single possible
                // replacement.
                factory.SupportFormatOnNewDevices(
                    VQ::RHI::Format::D32_FLOAT, VQ::RHI::FormatCapabilities::DepthStencil | VQ::RHI::FormatCapabilities::Sample);
            } };
        // Set in SetUp and not deleted by this fixture. AddPassProduct serializes through it, so
        // products can be made only once SetUp has run.
        AssetHandler<PassAsset>* m_passHandler = nullptr;
        // Declared after m_rhi and before m_passes. Members are destroyed in reverse order, so the
        // passes go first, then the library, and the device environment last.
        PassLibrary m_library;
        // Holds a reference to every pass made by AddPass. The library hands out plain pointers,
        // and cases go on comparing and removing those after a removal, a shutdown or a restart.
        std::vector<Ptr<Pass>> m_passes;
    };

    TEST_F(PassLibraryTest, InitAddsTheTwoCopyTemplates)
    {
        const auto copy = m_library.GetPassTemplate(VQ::Name("CopyPassTemplate"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_passClass, VQ::Name("CopyPass"));
        // Fatal, because the lines below index the slots. The order counts too: Input is slot 0
        // and Output slot 1.
        ASSERT_EQ(copy->m_slots.size(), 2u);
        EXPECT_EQ(copy->m_slots[0].m_name, VQ::Name("Input"));
        EXPECT_EQ(copy->m_slots[0].m_slotType, PassSlotType::Input);
        EXPECT_EQ(copy->m_slots[1].m_name, VQ::Name("Output"));
        EXPECT_EQ(copy->m_slots[1].m_scopeAttachmentUsage, VQ::RHI::ScopeAttachmentUsage::Copy);
        EXPECT_EQ(copy->m_slots[1].m_shaderInputName, VQ::Name("AutoBind"));
        const auto multiDevice = m_library.GetPassTemplate(VQ::Name("MultiDeviceCopyPassTemplate"));
        ASSERT_NE(multiDevice, nullptr);
        ASSERT_EQ(multiDevice->m_slots.size(), 1u);
        EXPECT_EQ(multiDevice->m_slots[0].m_slotType, PassSlotType::InputOutput);
    }

    TEST_F(PassLibraryTest, AddingRefusesTakenNamesAndNullTemplatesAndRenamesAliases)
    {
        auto first = MakeTemplate("Blur", "ComputePass");
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), first));
        // Registered before the template is replaced, so that the lookup further down can show
        // that a replacement keeps the list of passes under the name.
        Pass* pass = AddPass("BlurPass", first);

        auto second = MakeTemplate("Blur", "RasterPass");
        EXPECT_FALSE(m_library.AddPassTemplate(VQ::Name("Blur"), second));
        EXPECT_EQ(m_library.GetPassTemplate(VQ::Name("Blur")), first);
        // The third argument allows replacing. The same call without it was refused and left the
        // first template in place; with it the call succeeds and adds no warning, as the exact
        // list below shows.
        EXPECT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), second, true));
        EXPECT_EQ(m_library.GetPassTemplate(VQ::Name("Blur")), second);
        EXPECT_EQ(m_library.GetPassesForTemplate(VQ::Name("Blur")), (VQStd::vector<Pass*>{ pass }));

        EXPECT_FALSE(m_library.AddPassTemplate(VQ::Name("Nothing"), nullptr));
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Nothing")));

        auto aliased = MakeTemplate("Original", "ComputePass");
        EXPECT_TRUE(m_library.AddPassTemplate(VQ::Name("Alias"), aliased));
        // The library renames the very object it was given, so the caller's pointer sees the new
        // name as well. Whoever else shares that template sees it change too.
        EXPECT_EQ(aliased->m_name, VQ::Name("Alias"));
        EXPECT_TRUE(m_library.HasTemplate(VQ::Name("Alias")));
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Original")));

        // The whole list is compared, in order, so an extra message from any call above would fail
        // here. The refusals warn, and so does the alias, although its registration succeeds.
        EXPECT_EQ(Warnings(), (std::vector<std::string>{
                                  "PassLibrary: Trying to add a PassTemplate that already exists in PassLibrary. Template name: Blur",
                                  "PassLibrary: Trying to add a null PassTemplate. Template name: Nothing",
                                  "PassLibrary: Pass template alias [Alias] is different than its name [Original]",
                              }));
        // An unknown name gives an empty list and not a failure, so callers may ask without
        // checking HasTemplate first. Alias shows the other way to have no passes: a registered
        // template that nobody uses.
        EXPECT_TRUE(m_library.GetPassesForTemplate(VQ::Name("Missing")).empty());
        EXPECT_FALSE(m_library.HasPassesForTemplate(VQ::Name("Missing")));
        EXPECT_FALSE(m_library.HasPassesForTemplate(VQ::Name("Alias")));
        EXPECT_TRUE(m_library.HasPassesForTemplate(VQ::Name("Blur")));
    }

    TEST_F(PassLibraryTest, HandlersSeeTheTemplateBeforeItIsStoredAndMayChangeIt)
    {
        struct Renamer : PassSystemTemplateNotificationsBus::Handler
        {
            void OnRegisteringPassTemplate(const std::shared_ptr<PassTemplate>& passTemplate) override
            {
                // Writes through the shared pointer into the object about to be stored. No copy is
                // handed back, so the change counts only if the library notifies before it
                // finishes registering and then stores the same object.
                passTemplate->m_passClass = VQ::Name("ChangedClass");
            }
        } renamer;
        // The bus is addressed by template name. The handler listens at Watched, so registering
        // Other does not reach it and its class stays ComputePass.
        renamer.BusConnect(VQ::Name("Watched"));
        m_library.AddPassTemplate(VQ::Name("Watched"), MakeTemplate("Watched", "ComputePass"));
        m_library.AddPassTemplate(VQ::Name("Other"), MakeTemplate("Other", "ComputePass"));
        // The handler lives on the stack and is disconnected before the checks, so no later
        // registration can call into it.
        renamer.BusDisconnect();
        EXPECT_EQ(m_library.GetPassTemplate(VQ::Name("Watched"))->m_passClass, VQ::Name("ChangedClass"));
        EXPECT_EQ(m_library.GetPassTemplate(VQ::Name("Other"))->m_passClass, VQ::Name("ComputePass"));
    }

    TEST_F(PassLibraryTest, UnsupportedFormatsTakeTheFirstSupportedFallbackOrTheNearestFormat)
    {
        auto passTemplate = MakeTemplate("Formats", "RasterPass");
        PassImageAttachmentDesc depth = MakeImage("Depth", 4, 4);
        depth.m_imageDescriptor.m_format = VQ::RHI::Format::D16_UNORM;
        passTemplate->AddImageAttachment(depth);
        PassImageAttachmentDesc unknown = MakeImage("Unknown", 4, 4);
        // Unknown means that no format was chosen, so validation has to leave it alone and not
        // replace it with a supported one.
        unknown.m_imageDescriptor.m_format = VQ::RHI::Format::Unknown;
        passTemplate->AddImageAttachment(unknown);
        // Sampled through a shader: the view's format needs the sample capability, which only two colour formats have.
        PassSlot view = MakeSlot("Input", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Shader);
        view.m_imageViewDesc = std::make_shared<VQ::RHI::ImageViewDescriptor>();
        view.m_imageViewDesc->m_overrideFormat = VQ::RHI::Format::R16G16B16A16_FLOAT;
        // Tried in order. R11G11B10_FLOAT is not on the device's list and is passed over,
        // R32G32B32A32_FLOAT is and is taken. The view's own R16G16B16A16_FLOAT is unsupported,
        // which is why the list is consulted at all.
        view.m_formatFallbacks = { VQ::RHI::Format::R11G11B10_FLOAT, VQ::RHI::Format::R32G32B32A32_FLOAT };
        passTemplate->AddSlot(view);
        PassSlot supported = MakeSlot("Supported", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Shader);
        supported.m_imageViewDesc = std::make_shared<VQ::RHI::ImageViewDescriptor>();
        // Already supported, so it must come through unchanged and without a fallback list.
        supported.m_imageViewDesc->m_overrideFormat = VQ::RHI::Format::R8G8B8A8_UNORM;
        passTemplate->AddSlot(supported);

        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Formats"), passTemplate));
        // Read through the caller's own pointer: validation edits the registered template in
        // place.
        EXPECT_EQ(passTemplate->m_slots[0].m_imageViewDesc->m_overrideFormat, VQ::RHI::Format::R32G32B32A32_FLOAT);
        EXPECT_EQ(passTemplate->m_slots[1].m_imageViewDesc->m_overrideFormat, VQ::RHI::Format::R8G8B8A8_UNORM);
        EXPECT_EQ(passTemplate->m_imageAttachments[1].m_imageDescriptor.m_format, VQ::RHI::Format::Unknown);
        // No fallback: the device's nearest depth format, with a warning naming the attachment and the template.
        EXPECT_EQ(passTemplate->m_imageAttachments[0].m_imageDescriptor.m_format, VQ::RHI::Format::D32_FLOAT);
        // The message is searched for among all warnings, because other replacements may add
        // theirs and its position is not fixed.
        bool named = false;
        for (const std::string& warning : Warnings())
        {
            named = named || warning.find("PassAttachmentDesc [Depth] on PassTemplate [Formats] specifies format") != std::string::npos;
        }
        EXPECT_TRUE(named) << ::testing::PrintToString(Warnings());
    }

    TEST_F(PassLibraryTest, PassAssetsRegisterACopyOfTheirTemplate)
    {
        // A value copy, so that the slot added next belongs to the asset's template alone.
        PassTemplate stored = *MakeTemplate("Tonemap", "FullScreenTriangle");
        stored.AddSlot(MakeSlot("Input", PassSlotType::Input, VQ::RHI::ScopeAttachmentUsage::Shader));
        const AssetId id = AddPassProduct("tonemap.pass", &stored);
        ASSERT_TRUE(m_library.LoadPassAsset(VQ::Name("ToneAlias"), id));
        const PassLibrary::TemplateEntry* entry = m_library.GetEntry(VQ::Name("ToneAlias"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_template->m_passClass, VQ::Name("FullScreenTriangle"));
        EXPECT_EQ(entry->m_template->m_slots.size(), 1u);
        // The entry takes the name it was loaded under, not the Tonemap stored in the asset. That
        // rename has to happen on a copy, or it would write into the data of an asset that others
        // may share.
        EXPECT_EQ(entry->m_template->m_name, VQ::Name("ToneAlias"));
        ASSERT_TRUE(entry->m_asset.IsReady());
        // The asset's own template keeps its name.
        EXPECT_EQ(entry->m_asset->GetPassTemplate()->m_name, VQ::Name("Tonemap"));
        // The mapping id stays invalid for a pass asset loaded directly. It is what tells such an
        // entry from one that came through a mapping.
        EXPECT_FALSE(entry->m_mappingAssetId.IsValid());
    }

    TEST_F(PassLibraryTest, PassAssetsWithoutTemplateOrDataAreReported)
    {
        const AssetId empty = AddPassProduct("empty.pass", nullptr);
        EXPECT_FALSE(m_library.LoadPassAsset(VQ::Name("Empty"), empty));
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Empty")));
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // message begins with this text. The part after the bracket depends on the asset and is
        // left open.
        EXPECT_EQ(m_trace.Errors()[0].rfind("PassAsset: Pass asset does not contain a pass template. [", 0), 0u) << m_trace.Errors()[0];

        // Without this the error of the empty asset would still be counted, and the size check
        // below would find two.
        m_trace.Clear();
        EXPECT_FALSE(m_library.LoadPassAsset(VQ::Name("Missing"), Asset<PassAsset>()));
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        EXPECT_EQ(m_trace.Errors()[0].rfind("PassAsset: Failed to get pass asset. [AssetId=", 0), 0u) << m_trace.Errors()[0];
        // A null id must fail before it leaves an entry behind; only the result and the absence of
        // the name are checked here.
        EXPECT_FALSE(m_library.LoadPassAsset(VQ::Name("NullId"), AssetId()));
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("NullId")));
    }

    TEST_F(PassLibraryTest, MappingsLoadTheirTemplatesAndKeepTemplatesAddedBefore)
    {
        PassTemplate bloom = *MakeTemplate("Bloom", "ParentPass");
        PassTemplate code = *MakeTemplate("Code", "ComputePass");
        const AssetId bloomId = AddPassProduct("bloom.pass", &bloom);
        const AssetId codeId = AddPassProduct("code.pass", &code);
        const auto byCode = MakeTemplate("Code", "RasterPass");
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Code"), byCode));

        // Three entries with three outcomes: Bloom is loaded, Code is already taken by the
        // template added from code, and Broken points at an id that has no product.
        Asset<AnyAsset> mapping = Mapping("mapping", { { "Bloom", bloomId }, { "Code", codeId }, { "Broken", AssetId(VQ::Uuid::CreateName("nowhere"), 0) } });
        // The mapping as a whole still succeeds. One entry that cannot be loaded and one that is
        // skipped do not stop the others.
        EXPECT_TRUE(m_library.LoadPassTemplateMappings(mapping));
        ASSERT_TRUE(m_library.HasTemplate(VQ::Name("Bloom")));
        EXPECT_EQ(m_library.GetEntry(VQ::Name("Bloom"))->m_mappingAssetId, mapping.GetId());
        // The pointer itself is compared: the template added by code stays, and the ComputePass
        // version from the asset does not take its place.
        EXPECT_EQ(m_library.GetPassTemplate(VQ::Name("Code")), byCode);
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Broken")));
        int duplicates = 0;
        for (const std::string& warning : Warnings())
        {
            // The comparison yields 0 or 1 and is added up, so the check below also fails if the
            // warning is given twice. The prefix has to match the library's message letter for
            // letter.
            duplicates += warning.rfind("PassLibrary: Template [Code] was aleady added to the library. Duplicated template from [", 0) == 0;
        }
        EXPECT_EQ(duplicates, 1);

        // A reload of the mapping adds new names and skips its own without a word.
        m_trace.Clear();
        PassTemplate later = *MakeTemplate("Later", "ComputePass");
        const AssetId laterId = AddPassProduct("later.pass", &later);
        // Swaps the table inside the same asset object, so the mapping keeps its id. That is how
        // the library can tell its own Bloom entry, met again, from a clash with somebody else's.
        AnyAssetCreator::SetAnyAssetData(VQStd::any(Aliases({ { "Bloom", bloomId }, { "Later", laterId } })), *mapping.Get());
        EXPECT_TRUE(m_library.LoadPassTemplateMappings(mapping));
        EXPECT_TRUE(m_library.HasTemplate(VQ::Name("Later")));
        EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());

        // Removing a template that came from a mapping asserts and removes it all the same.
        m_library.RemovePassTemplate(VQ::Name("Bloom"));
        // The trace records the assertion and the program runs on, which lets the next line check
        // that the template went in spite of it.
        EXPECT_TRUE(m_trace.HasAssert("Can not delete PassTemplate 'Bloom' because it was created from an asset"));
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Bloom")));
    }

    TEST_F(PassLibraryTest, AMappingThatNamesAnotherPassAssetForItsTemplateReplacesTheTemplate)
    {
        // An edited mapping that points one of its names at another pass asset: skipped, the template of the old
        // asset stayed for as long as the program ran, and a reload of the old asset still replaced it.
        PassTemplate first = *MakeTemplate("Bloom", "ComputePass");
        PassTemplate second = *MakeTemplate("Bloom", "RasterPass");
        const AssetId firstId = AddPassProduct("bloom.pass", &first);
        const AssetId secondId = AddPassProduct("bloom-new.pass", &second);
        Asset<AnyAsset> mapping = Mapping("mapping", { { "Bloom", firstId } });
        ASSERT_TRUE(m_library.LoadPassTemplateMappings(mapping));
        ASSERT_EQ(m_library.GetPassTemplate(VQ::Name("Bloom"))->m_passClass, VQ::Name("ComputePass"));

        // The same mapping and the same name, but another pass asset. The mapping id alone would
        // make this look like a plain reload, so the asset id of the entry has to be compared as
        // well.
        AnyAssetCreator::SetAnyAssetData(VQStd::any(Aliases({ { "Bloom", secondId } })), *mapping.Get());
        EXPECT_TRUE(m_library.LoadPassTemplateMappings(mapping));
        ASSERT_TRUE(m_library.HasTemplate(VQ::Name("Bloom")));
        EXPECT_EQ(m_library.GetPassTemplate(VQ::Name("Bloom"))->m_passClass, VQ::Name("RasterPass"));
        // Both ids are checked: the entry must now name the new asset, yet still belong to the
        // mapping that brought it.
        EXPECT_EQ(m_library.GetEntry(VQ::Name("Bloom"))->m_asset.GetId(), secondId);
        EXPECT_EQ(m_library.GetEntry(VQ::Name("Bloom"))->m_mappingAssetId, mapping.GetId());

        // The old asset is no longer watched: its reload changes nothing.
        Asset<PassAsset> old = VQ::Data::AssetManager::Instance().GetAsset<PassAsset>(firstId, VQ::Data::AssetLoadBehavior::PreLoad);
        VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(old);
        ASSERT_TRUE(old.IsReady());
        // Sent straight to the bus at the old id. A library still connected there would put the
        // old data back, and the class would read ComputePass again.
        VQ::Data::AssetBus::Event(firstId, &VQ::Data::AssetEvents::OnAssetReloaded, Asset<AssetData>(old));
        EXPECT_EQ(m_library.GetPassTemplate(VQ::Name("Bloom"))->m_passClass, VQ::Name("RasterPass"));
        EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
    }

    TEST_F(PassLibraryTest, ATemplateRemovedByItsOwnNameIsRemovedWhole)
    {
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Glow"), MakeTemplate("Glow", "ComputePass")));
        // The library holds the only reference: the name given lives in the template that the removal destroys.
        const PassTemplate* glow = m_library.GetPassTemplate(VQ::Name("Glow")).get();
        ASSERT_NE(glow, nullptr);
        // The pointer taken above adds no reference; a shared pointer in its place would keep the
        // name alive through the call and hide the case. After this line it dangles, so the checks
        // below spell the name out anew.
        m_library.RemovePassTemplate(glow->m_name);
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Glow")));
        EXPECT_TRUE(m_library.GetPassesForTemplate(VQ::Name("Glow")).empty());
    }

    TEST_F(PassLibraryTest, AMappingFileLoadsByProductPathOnce)
    {
        PassTemplate bloom = *MakeTemplate("Bloom", "ParentPass");
        const AssetId bloomId = AddPassProduct("bloom.pass", &bloom);
        // Exists only to be serialized. Its id differs from the one the file gets in the catalog
        // below, so the id found in the entry later shows which of the two the library used.
        Asset<AnyAsset> source = Mapping("mapping source", { { "Bloom", bloomId } });
        const std::vector<VQ::u8> bytes = Save(HandlerOf<AnyAsset>(), *source.Get());
        const std::string file = (m_folder / "mapping.vqasset").string();
        // The stream is a temporary that is destroyed, and so flushed and closed, at the end of
        // this statement. The file is complete before the library reads it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const AssetId mappingId(VQ::Uuid::CreateName("mapping file"), 0);
        // The library is asked for the product path, and the catalog leads from there to the id
        // and the file on disk. The two paths differ on purpose of the lookup: only the first is
        // ever passed to the library.
        m_catalog->AddAt(mappingId, "passes/mapping.vqasset", file, VQ::VqTypeInfo<AnyAsset>::Uuid());

        EXPECT_TRUE(m_library.LoadPassTemplateMappings(VQStd::string("passes/mapping.vqasset")));
        ASSERT_TRUE(m_library.HasTemplate(VQ::Name("Bloom")));
        EXPECT_EQ(m_library.GetEntry(VQ::Name("Bloom"))->m_mappingAssetId, mappingId);
        EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());

        // Loading the same path again counts as success, since the templates are there, and leaves
        // a single warning. Callers therefore cannot tell from the result alone whether something
        // was loaded.
        EXPECT_TRUE(m_library.LoadPassTemplateMappings(VQStd::string("passes/mapping.vqasset")));
        ASSERT_EQ(Warnings().size(), 1u);
        EXPECT_EQ(Warnings()[0].rfind("PassLibrary: Pass template mapping [", 0), 0u) << Warnings()[0];
        EXPECT_NE(Warnings()[0].find("] was already loaded"), std::string::npos) << Warnings()[0];

        m_trace.Clear();
        EXPECT_FALSE(m_library.LoadPassTemplateMappings(VQStd::string("passes/missing.vqasset")));
        EXPECT_TRUE(SawError("Could not load 'passes/missing.vqasset'")) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(PassLibraryTest, AMappingWithoutAliasesIsRefused)
    {
        Asset<AnyAsset> notAliases;
        // An int inside a valid, ready asset: only the type of the content is wrong, so the
        // refusal must come from looking into the asset and not from its state.
        ASSERT_TRUE(AnyAssetCreator::CreateAnyAsset(VQStd::any(42), AssetId(VQ::Uuid::CreateName("number"), 0), notAliases));
        notAliases->SetReady();
        EXPECT_FALSE(m_library.LoadPassTemplateMappings(notAliases));
        bool reported = false;
        for (const std::string& error : m_trace.Errors())
        {
            reported = reported || error.find("PassLibrary: Asset [") == 0;
        }
        EXPECT_TRUE(reported) << ::testing::PrintToString(m_trace.Errors());
        // An empty asset reference has no content to look into and is refused as well.
        EXPECT_FALSE(m_library.LoadPassTemplateMappings(Asset<AnyAsset>()));
    }

    TEST_F(PassLibraryTest, AReloadedPassAssetReplacesTheTemplateAndMarksThePipelinesOfItsPasses)
    {
        PassTemplate first = *MakeTemplate("Fog", "ComputePass");
        const AssetId id = AddPassProduct("fog.pass", &first);
        ASSERT_TRUE(m_library.LoadPassAsset(VQ::Name("Fog"), id));
        // Keeps the first template alive after the library has replaced it, so that it can be
        // compared with what the passes hold.
        const auto original = m_library.GetPassTemplate(VQ::Name("Fog"));

        RenderPipelineDescriptor descriptor;
        descriptor.m_name = "Main";
        RenderPipelinePtr pipeline = RenderPipeline::CreateRenderPipeline(descriptor);
        // Creating a pipeline may already have set change bits. They are remembered, so that the
        // check below can demand exactly one bit more.
        const PipelinePassChanges before = pipeline->GetPipelinePassChanges();
        Pass* inPipeline = AddPass("FogPass", original);
        // Only this pass gets a pipeline. The one added next has none, so marking the pipelines
        // has to step over a null pointer in the same list.
        inPipeline->SetRenderPipeline(pipeline.get());
        AddPass("LooseFog", original);

        // The new data, as the asset manager hands it over after a reload.
        PassTemplate second = *MakeTemplate("Fog", "RasterPass");
        Asset<PassAsset> reloaded = VQ::Data::AssetManager::Instance().GetAsset<PassAsset>(
            AddPassProduct("fog-changed.pass", &second), VQ::Data::AssetLoadBehavior::PreLoad);
        VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(reloaded);
        ASSERT_TRUE(reloaded.IsReady());
        VQ::Data::AssetBus::Event(id, &VQ::Data::AssetEvents::OnAssetReloaded, Asset<AssetData>(reloaded));

        const auto replaced = m_library.GetPassTemplate(VQ::Name("Fog"));
        ASSERT_NE(replaced, nullptr);
        EXPECT_EQ(replaced->m_passClass, VQ::Name("RasterPass"));
        // Both passes stay listed under the name although they were made from the replaced
        // template.
        EXPECT_EQ(m_library.GetPassesForTemplate(VQ::Name("Fog")).size(), 2u);
        // Exact equality: the reload bit is added, and the bits set before are neither lost nor
        // joined by others.
        EXPECT_EQ(pipeline->GetPipelinePassChanges(), before | PipelinePassChangeBits::PassAssetHotReloaded);
        EXPECT_EQ(inPipeline->GetPassTemplate(), original) << "passes keep their own template";
        EXPECT_TRUE(Warnings().empty()) << ::testing::PrintToString(Warnings());
        // The pipeline is local and ends with this case, while the pass lives on in m_passes until
        // TearDown. Without this line it would be left pointing at a destroyed pipeline.
        inPipeline->SetRenderPipeline(nullptr);
    }

    TEST_F(PassLibraryTest, AReloadedPassAssetReplacesTheTemplateOfTheNameItWasLoadedUnder)
    {
        // The asset's template is named Fog; it was loaded under the name Haze.
        PassTemplate first = *MakeTemplate("Fog", "ComputePass");
        const AssetId id = AddPassProduct("haze.pass", &first);
        ASSERT_TRUE(m_library.LoadPassAsset(VQ::Name("Haze"), id));
        ASSERT_TRUE(m_library.HasTemplate(VQ::Name("Haze")));
        m_trace.Clear();

        PassTemplate second = *MakeTemplate("Fog", "RasterPass");
        Asset<PassAsset> reloaded = VQ::Data::AssetManager::Instance().GetAsset<PassAsset>(
            AddPassProduct("haze-changed.pass", &second), VQ::Data::AssetLoadBehavior::PreLoad);
        VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(reloaded);
        ASSERT_TRUE(reloaded.IsReady());
        // The event goes to the id that was loaded, although the data comes from another product.
        // The bus address decides which entry is meant, and the name Fog inside the data must not.
        VQ::Data::AssetBus::Event(id, &VQ::Data::AssetEvents::OnAssetReloaded, Asset<AssetData>(reloaded));

        const auto replaced = m_library.GetPassTemplate(VQ::Name("Haze"));
        ASSERT_NE(replaced, nullptr);
        EXPECT_EQ(replaced->m_passClass, VQ::Name("RasterPass"));
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Fog"))) << "no entry under the name inside the asset";
    }

    TEST_F(PassLibraryTest, PassesAreIndexedByTemplateAndNameAndSearchedThroughTheNarrowestList)
    {
        auto blur = MakeTemplate("Blur", "ComputePass");
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        Pass* a = AddPass("A", blur);
        Pass* b = AddPass("B", blur);
        // Has the same pass name as the first but a template the library does not know. It is
        // reachable by name, not through Blur, which separates the two indexes in the searches
        // below.
        Pass* c = AddPass("A", MakeTemplate("Unregistered", "ComputePass"));
        EXPECT_EQ(m_library.GetPassesForTemplate(VQ::Name("Blur")), (VQStd::vector<Pass*>{ a, b }));

        std::vector<Pass*> visited;
        auto collect = [&visited](Pass* pass)
        {
            visited.push_back(pass);
            return PassFilterExecutionFlow::ContinueVisiting;
        };
        // The cast names the overload that takes a pipeline. None of these passes belongs to a
        // pipeline and they are still visited, so the null value sets no restriction.
        m_library.ForEachPass(PassFilter::CreateWithTemplateName(VQ::Name("Blur"), static_cast<const RenderPipeline*>(nullptr)), collect);
        EXPECT_EQ(visited, (std::vector<Pass*>{ a, b }));
        visited.clear();
        m_library.ForEachPass(PassFilter::CreateWithPassName(VQ::Name("A"), static_cast<const RenderPipeline*>(nullptr)), collect);
        EXPECT_EQ(visited, (std::vector<Pass*>{ a, c }));
        visited.clear();
        m_library.ForEachPass(PassFilter(), collect);
        // Only the number is checked: a search without a template or a name promises no order
        // here.
        EXPECT_EQ(visited.size(), 3u);

        int calls = 0;
        // The same filter that has just met three passes. StopVisiting must end the walk at once,
        // so the count stays at 1.
        m_library.ForEachPass(PassFilter(),
            [&calls](Pass*)
            {
                ++calls;
                return PassFilterExecutionFlow::StopVisiting;
            });
        EXPECT_EQ(calls, 1);

        // Still used: the removal asserts, the passes keep their template.
        m_library.RemovePassTemplate(VQ::Name("Blur"));
        EXPECT_TRUE(m_trace.HasAssert("Can not delete PassTemplate 'Blur' because there are 2 Passes referencing it"));
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Blur")));
        // The library drops its entry, but the passes share ownership of the template, so it
        // remains valid for them.
        EXPECT_EQ(a->GetPassTemplate(), blur);
    }

    TEST_F(PassLibraryTest, RemovalsOfUnknownPassesAssertAndRemovalsAfterShutdownAreIgnored)
    {
        auto blur = MakeTemplate("Blur", "ComputePass");
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        Pass* kept = AddPass("Kept", blur);
        // Created without AddPass and therefore in neither index. Its removal is reported twice,
        // once for the list of its template and once for the library as a whole.
        Ptr<TestPass> stranger = TestPass::Create(MakeDescriptor("Stranger", blur));
        m_library.RemovePassFromLibrary(stranger.get());
        EXPECT_TRUE(m_trace.HasAssert("Pass [Stranger] is being deleted but was not registered with it's PassTemlate [Blur] in the PassLibrary."));
        EXPECT_TRUE(m_trace.HasAssert("Pass [Stranger] is trying to be removed from PassLibrary but was not found in library"));
        // The failed removal must not disturb the neighbour that shares the template.
        EXPECT_EQ(m_library.GetPassesForTemplate(VQ::Name("Blur")), (VQStd::vector<Pass*>{ kept }));

        m_library.RemovePassFromLibrary(kept);
        EXPECT_TRUE(m_library.GetPassesForTemplate(VQ::Name("Blur")).empty());

        m_trace.Clear();
        Pass* late = AddPass("Late", blur);
        // Shutdown forgets the registered passes, so a pass ending later finds nothing of itself.
        // Reporting that as an unknown pass would be a false alarm, and the removal below has to
        // stay silent.
        m_library.Shutdown();
        m_library.RemovePassFromLibrary(late);
        EXPECT_TRUE(m_trace.Asserts().empty());
        // Even the built-in templates are gone after a shutdown; the Init that follows brings the
        // library back for use.
        EXPECT_FALSE(m_library.HasTemplate(VQ::Name("CopyPassTemplate")));

        // Started again, the library takes removals again.
        m_library.Init();
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        Pass* again = AddPass("Again", blur);
        m_library.RemovePassFromLibrary(again);
        EXPECT_TRUE(m_library.GetPassesForTemplate(VQ::Name("Blur")).empty()) << "no pointer to a pass that went is left behind";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A pass held outside the pass tree may outlive a restart of the library. It was registered and is no stranger:
    // its end after the restart asks nothing of the new lists and reports nothing.
    TEST_F(PassLibraryTest, APassThatOutlivesARestartOfTheLibraryEndsUnreported)
    {
        auto blur = MakeTemplate("Blur", "ComputePass");
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        Pass* outliving = AddPass("Outliving", blur);
        m_library.Shutdown();
        m_library.Init();
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        // Same pass name and same template as the one from before the restart. A removal that went
        // by names would take this pass out in place of the old one; only the pointer tells them
        // apart.
        Pass* registered = AddPass("Outliving", blur);
        m_trace.Clear();
        m_library.RemovePassFromLibrary(outliving);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
        EXPECT_EQ(m_library.GetPassesForTemplate(VQ::Name("Blur")), (VQStd::vector<Pass*>{ registered }));
        m_library.RemovePassFromLibrary(registered);
        EXPECT_TRUE(m_library.GetPassesForTemplate(VQ::Name("Blur")).empty());
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    // A pass made while the library is shut down (a pipeline still taking itself down, say) and gone before the
    // restart has its end ignored: the restarted library must not still list it.
    TEST_F(PassLibraryTest, APassMadeAndGoneWhileTheLibraryIsShutDownIsNotListedAfterItsRestart)
    {
        auto blur = MakeTemplate("Blur", "ComputePass");
        // Comes before AddPass: both the arrival and the end of the pass fall into the time the
        // library is down. If the arrival were recorded and the end ignored, the restart would
        // bring up a list with a pointer to a pass that went.
        m_library.Shutdown();
        Pass* gone = AddPass("Between", blur);
        m_library.RemovePassFromLibrary(gone);
        m_library.Init();
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        // Given the same name as the departed pass, so a leftover would appear next to it in each
        // of the three readings below: by name, over everything, and by template.
        Pass* live = AddPass("Between", blur);

        std::vector<Pass*> visited;
        const auto collect = [&visited](Pass* pass)
        {
            visited.push_back(pass);
            return PassFilterExecutionFlow::ContinueVisiting;
        };
        m_library.ForEachPass(PassFilter::CreateWithPassName(VQ::Name("Between"), static_cast<const RenderPipeline*>(nullptr)), collect);
        EXPECT_EQ(visited, (std::vector<Pass*>{ live }));
        visited.clear();
        m_library.ForEachPass(PassFilter(), collect);
        EXPECT_EQ(visited, (std::vector<Pass*>{ live }));
        EXPECT_EQ(m_library.GetPassesForTemplate(VQ::Name("Blur")), (VQStd::vector<Pass*>{ live }));
        // After the only live pass goes, the unfiltered walk must be empty too, which also rules
        // out a leftover that the comparisons above could have missed.
        m_library.RemovePassFromLibrary(live);
        visited.clear();
        m_library.ForEachPass(PassFilter(), collect);
        EXPECT_TRUE(visited.empty());
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts().front();
    }

    TEST_F(PassLibraryTest, InterleavedAdditionsAndRemovalsKeepTheOthersInRegistrationOrder)
    {
        auto blur = MakeTemplate("Blur", "ComputePass");
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        // What every reader must see: the live passes in the order they came, by template and by name.
        std::vector<Pass*> live;
        const auto add = [&](int count)
        {
            for (int index = 0; index < count; ++index)
            {
                // The name follows the number of live passes at that moment, not a running count.
                // The first ten alternate Even, Odd, Even and so on; after removals two neighbours
                // may share a name.
                live.push_back(AddPass(live.size() % 2 ? "Odd" : "Even", blur));
            }
        };
        // Positions refer to the list as it stands at the call. The reference list is shortened
        // along with the library, so it stays the model the readers are compared with.
        const auto remove = [&](std::vector<std::size_t> positions)
        {
            // Highest first, so that the positions name the passes before any of them goes.
            std::sort(positions.rbegin(), positions.rend());
            for (std::size_t position : positions)
            {
                // A fatal check inside a lambda leaves only the lambda; the case itself goes on
                // with whatever has been removed so far.
                ASSERT_LT(position, live.size());
                m_library.RemovePassFromLibrary(live[position]);
                live.erase(live.begin() + position);
            }
        };
        const auto visited = [&](const PassFilter& filter)
        {
            std::vector<Pass*> passes;
            m_library.ForEachPass(filter,
                [&passes](Pass* pass)
                {
                    passes.push_back(pass);
                    return PassFilterExecutionFlow::ContinueVisiting;
                });
            return passes;
        };
        const auto expectReadersSeeLive = [&](const char* step)
        {
            // Adds the step to each failure message, since the same checks run after every change.
            SCOPED_TRACE(step);
            const VQStd::vector<Pass*> expected(live.begin(), live.end());
            // The pointers and their order are both compared, so a removal that moved the last
            // pass into the gap would fail here.
            EXPECT_EQ(m_library.GetPassesForTemplate(VQ::Name("Blur")), expected);
            // The entry's own list is read after the call above, whose result must hold no gaps,
            // and has to agree with it pass by pass.
            EXPECT_EQ(m_library.GetEntry(VQ::Name("Blur"))->m_passes, expected);
            EXPECT_EQ(m_library.HasPassesForTemplate(VQ::Name("Blur")), !live.empty());
            EXPECT_EQ(visited(PassFilter::CreateWithTemplateName(VQ::Name("Blur"), static_cast<const RenderPipeline*>(nullptr))), live);
            for (const char* name : { "Even", "Odd" })
            {
                std::vector<Pass*> named;
                // Keeps the order of the model, so the search by name is held to registration
                // order as well and not just to the right set.
                std::copy_if(live.begin(), live.end(), std::back_inserter(named),
                    [name](Pass* pass) { return pass->GetName() == VQ::Name(name); });
                EXPECT_EQ(visited(PassFilter::CreateWithPassName(VQ::Name(name), static_cast<const RenderPipeline*>(nullptr))), named)
                    << name;
            }
            // Both sides are sorted first, because the walk over everything is not held to an
            // order, only to completeness and the absence of repeats.
            std::vector<Pass*> all = visited(PassFilter());
            std::vector<Pass*> sortedLive = live;
            std::sort(all.begin(), all.end());
            std::sort(sortedLive.begin(), sortedLive.end());
            EXPECT_EQ(all, sortedLive);
        };

        add(10);
        // Numbering the passes 0 to 9 as they came, 1, 2, 4, 5, 6, 8 and 9 remain.
        remove({ 0, 3, 7 });
        expectReadersSeeLive("a few removed from the front and the middle");
        add(3);
        // With three more passes there are ten, and six of them go at once. Passes 1, 5, 10 and 11
        // remain, so the removed outnumber the live.
        remove({ 1, 2, 4, 5, 6, 9 });
        expectReadersSeeLive("more than half removed");
        add(2);
        // The last position, right after two additions. Five are left: 1, 5, 10, 11 and 13. An
        // addition that follows must go behind them, not into an older gap.
        remove({ live.size() - 1 });
        expectReadersSeeLive("the newest removed");

        // A pass that goes while the list is walked is not visited, and the walk goes on past it.
        Pass* first = live[0];
        Pass* second = live[1];
        std::vector<Pass*> walked;
        m_library.ForEachPass(PassFilter::CreateWithTemplateName(VQ::Name("Blur"), static_cast<const RenderPipeline*>(nullptr)),
            [&](Pass* pass)
            {
                walked.push_back(pass);
                // The visitor stands on the first pass and removes the second, which the walk has
                // not reached yet. The entry is still in the walk's path, so it must be skipped
                // without ending the walk.
                if (pass == first)
                {
                    m_library.RemovePassFromLibrary(second);
                }
                return PassFilterExecutionFlow::ContinueVisiting;
            });
        // The model follows only after the walk, because the visitor changed the library directly.
        // Four passes are left, and the walk must have met just those four.
        live.erase(live.begin() + 1);
        EXPECT_EQ(walked, live);
        expectReadersSeeLive("one removed during a walk");

        // Empties the list and fills it again with a single pass. Then that one goes too, so both
        // the list with one survivor and the list with none are read.
        remove({ 0, 1, 2, 3 });
        add(1);
        expectReadersSeeLive("all but the newest removed");
        remove({ 0 });
        expectReadersSeeLive("all removed");
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(PassLibraryTest, AWalkVisitsEachPassOnceWhileTheVisitorRegistersOrReadsPasses)
    {
        auto blur = MakeTemplate("Blur", "ComputePass");
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        std::vector<Pass*> before;
        for (const char* name : { "A", "B", "C", "D" })
        {
            before.push_back(AddPass(name, blur));
        }
        const auto countVisits = [](std::map<Pass*, int>& visits)
        {
            // The reference captured is to the caller's map, not to anything local to this
            // function, so the returned visitor stays usable after the function has returned.
            return [&visits](Pass* pass)
            {
                ++visits[pass];
                return PassFilterExecutionFlow::ContinueVisiting;
            };
        };

        // Passes registered under new names during a walk of all passes add lists to the by-name map, enough of them
        // to make it grow: the walk still meets every pass it began with once.
        std::map<Pass*, int> visits;
        int registered = 0;
        m_library.ForEachPass(PassFilter(),
            [&](Pass* pass)
            {
                // Each visit adds up to 64 passes until 256 have been added, so the additions are
                // spread over the first four visits. The upper limit also ends the case: without
                // it, visits to the new passes could go on adding more.
                for (int index = 0; index < 64 && registered < 256; ++index)
                {
                    AddPass(("New" + std::to_string(registered++)).c_str(), blur);
                }
                return countVisits(visits)(pass);
            });
        // Whether the walk meets the passes added meanwhile is left open; one that is met must be
        // met once only.
        for (const auto& [pass, count] : visits)
        {
            EXPECT_EQ(count, 1) << pass->GetName().GetCStr();
        }
        for (Pass* pass : before)
        {
            // The lookup inserts a zero for a pass that was not visited, so a missed pass fails
            // here as well as one visited twice.
            EXPECT_EQ(visits[pass], 1) << pass->GetName().GetCStr();
        }

        // A reader who asks for the template's passes during the walk gets them whole, which closes the hole a removal
        // behind the walk left: the walk goes on with the pass after the one it visits.
        visits.clear();
        std::vector<Pass*> walked;
        m_library.ForEachPass(PassFilter::CreateWithTemplateName(VQ::Name("Blur"), static_cast<const RenderPipeline*>(nullptr)),
            [&](Pass* pass)
            {
                walked.push_back(pass);
                // The walk stands on the second pass when the first is removed behind it. Closing
                // the gap moves every later pass one place forward, so a walk that kept a plain
                // index would jump over the third.
                if (pass == before[1])
                {
                    m_library.RemovePassFromLibrary(before[0]);
                    const VQStd::vector<Pass*>& whole = m_library.GetPassesForTemplate(VQ::Name("Blur"));
                    EXPECT_EQ(std::count(whole.begin(), whole.end(), nullptr), 0);
                }
                return PassFilterExecutionFlow::ContinueVisiting;
            });
        ASSERT_GE(walked.size(), 4u);
        // The first pass is among these four because it was visited before it was removed. The
        // passes added by the first walk follow them, which is why only the beginning is compared.
        EXPECT_EQ(std::vector<Pass*>(walked.begin(), walked.begin() + 4), before);
        EXPECT_EQ(std::set<Pass*>(walked.begin(), walked.end()).size(), walked.size()) << "no pass is visited twice";
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(PassLibraryTest, AWalkEndsWhereItsVisitorRemovesTheTemplateOrShutsTheLibraryDown)
    {
        struct Case
        {
            const char* m_what;
            bool m_byTemplate;
            bool m_shutDown;
        };
        // The two flags choose the filter and the action. Removing the template is tried only in
        // the walk by template, whose list goes away with the entry.
        const Case cases[] = {
            { "the template walked is removed", true, false },
            { "the library shuts down in a walk of one template", true, true },
            { "the library shuts down in a walk of every pass", false, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // For the first case the library is already running from SetUp, so Init is called on a
            // started library. The later cases start it again after the shutdown at the end of the
            // loop body.
            m_library.Init();
            auto blur = MakeTemplate("Blur", "ComputePass");
            ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
            std::vector<Pass*> passes;
            for (const char* name : { "A", "B", "C" })
            {
                passes.push_back(AddPass(name, blur));
            }
            const PassFilter filter =
                c.m_byTemplate ? PassFilter::CreateWithTemplateName(VQ::Name("Blur"), static_cast<const RenderPipeline*>(nullptr)) : PassFilter();
            std::vector<Pass*> visited;
            m_library.ForEachPass(filter,
                [&](Pass* pass)
                {
                    visited.push_back(pass);
                    if (c.m_shutDown)
                    {
                        // Called from inside the walk: the lists being walked go while ForEachPass
                        // is still on the stack, and it must notice that before it reads the next
                        // pass.
                        m_library.Shutdown();
                    }
                    else
                    {
                        // The passes are taken out first, the visited one included. Removing a
                        // template that is still referenced asserts, and the check below wants no
                        // assertions.
                        for (Pass* registered : passes)
                        {
                            m_library.RemovePassFromLibrary(registered);
                        }
                        m_library.RemovePassTemplate(VQ::Name("Blur"));
                    }
                    // Asks to go on, so it is the library and not the visitor that ends the walk
                    // after one pass.
                    return PassFilterExecutionFlow::ContinueVisiting;
                });
            EXPECT_EQ(visited.size(), 1u) << "nothing is read from the lists that went";
            EXPECT_FALSE(m_library.HasTemplate(VQ::Name("Blur")));
            EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
            // The pass references are dropped before the next round makes new ones. In the two
            // shutdown cases the call that follows is the second one in a row.
            m_passes.clear();
            m_library.Shutdown();
        }
    }

    TEST_F(PassLibraryTest, APassLeavesTheListItWentIntoAfterItsTemplateIsRegisteredUnderAnAlias)
    {
        auto blur = MakeTemplate("Blur", "ComputePass");
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), blur));
        Pass* pass = AddPass("BlurPass", blur);
        // The same template object under a second name: it is renamed, and the pass shares it.
        ASSERT_TRUE(m_library.AddPassTemplate(VQ::Name("Alias"), blur));
        // Shows the trap: the pass went into the list called Blur, but the template it shares now
        // answers to Alias.
        ASSERT_EQ(pass->GetPassTemplate()->m_name, VQ::Name("Alias"));
        m_trace.Clear();

        // A removal that looked up the list by the template's present name would search Alias,
        // find nothing, assert, and leave its pointer in Blur. The list the pass went into has to
        // be found another way.
        m_library.RemovePassFromLibrary(pass);
        EXPECT_TRUE(m_library.GetPassesForTemplate(VQ::Name("Blur")).empty()) << "no pointer to a pass that went is left behind";
        EXPECT_TRUE(m_library.GetPassesForTemplate(VQ::Name("Alias")).empty());
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    //! A library of its own that loaded one pass asset, and the product a reload of that asset brings.
    struct LibraryWithPassAsset
    {
        // Owned through a pointer so that the whole subject can be destroyed while one of its own
        // callbacks is still running.
        std::unique_ptr<PassLibrary> m_library;
        AssetId m_id;
        // Keeps the loaded data referenced, so it is still there when the reload event is sent.
        Asset<PassAsset> m_reloaded;
    };

    //! One template notification handler, tokened for the callback matrix.
    struct TemplateListener : PassSystemTemplateNotificationsBus::Handler
    {
        // The callback is stored before the handler connects, so a notification cannot find it
        // empty. The destructor disconnects, which ties the subscription to the lifetime of the
        // object.
        TemplateListener(const VQ::Name& name, std::function<void()> onRegistering)
            : m_onRegistering(std::move(onRegistering))
        {
            BusConnect(name);
        }
        ~TemplateListener() override { BusDisconnect(); }
        void OnRegisteringPassTemplate(const std::shared_ptr<PassTemplate>&) override { m_onRegistering(); }
        std::function<void()> m_onRegistering;
    };

    TEST_F(PassLibraryTest, ATemplateAListenerRegistersUnderTheNameBeingRegisteredIsNotReplacedUnasked)
    {
        auto first = MakeTemplate("Blur", "ComputePass");
        auto second = MakeTemplate("Blur", "RasterPass");
        bool innerAdded = false;
        TemplateListener listener(VQ::Name("Blur"),
            [&]
            {
                // The inner registration notifies this same listener again. The flag is set before
                // that call, so the second notification does nothing; without it the two would
                // call each other without end.
                if (!std::exchange(innerAdded, true))
                {
                    EXPECT_TRUE(m_library.AddPassTemplate(VQ::Name("Blur"), second));
                }
            });
        // The name was free when this call began. The listener then stores the second template, so
        // the outer call has to look again after notifying. It finds Blur taken, warns once and
        // returns false.
        EXPECT_FALSE(m_library.AddPassTemplate(VQ::Name("Blur"), first)) << "the name was taken meanwhile and replacing was not asked for";
        EXPECT_EQ(m_library.GetPassTemplate(VQ::Name("Blur")), second) << "a registration reported as done was undone";
        EXPECT_EQ(Warnings(),
            std::vector<std::string>{ "PassLibrary: Trying to add a PassTemplate that already exists in PassLibrary. Template name: Blur" });
    }

    TEST_F(PassLibraryTest, TheReloadHandlerSurvivesWhatItsListenersAndTheOtherHandlersDo)
    {
        PassTemplate first = *MakeTemplate("Fog", "ComputePass");
        const AssetId id = AddPassProduct("fog.pass", &first);
        PassTemplate second = *MakeTemplate("Fog", "RasterPass");
        Asset<PassAsset> reloaded = VQ::Data::AssetManager::Instance().GetAsset<PassAsset>(
            AddPassProduct("fog-changed.pass", &second), VQ::Data::AssetLoadBehavior::PreLoad);
        VQ::Data::AssetManager::Instance().BlockUntilLoadComplete(reloaded);
        ASSERT_TRUE(reloaded.IsReady());
        const VQ::Name fog("Fog");

        using Calls = VqTest::CallbackCalls<LibraryWithPassAsset>;
        // Builds the callbacks for one of two places: behind the library, on the same asset event,
        // or inside it, on the notification sent while the reloaded template is being registered.
        const auto table = [&](bool fromTheTemplateNotification)
        {
            Calls calls;
            calls.make = [&]
            {
                auto subject = std::make_unique<LibraryWithPassAsset>();
                subject->m_library = std::make_unique<PassLibrary>();
                subject->m_library->Init();
                subject->m_id = id;
                subject->m_reloaded = reloaded;
                // Registering here notifies too, but a listener needs the finished subject and is
                // created later, so this first registration is not among the calls it sees.
                EXPECT_TRUE(subject->m_library->LoadPassAsset(fog, id));
                return subject;
            };
            // Either a handler of the same reload behind the library, or a listener the library tells from inside
            // its own handler as it registers the reloaded template.
            calls.subscribe = [fog, fromTheTemplateNotification](LibraryWithPassAsset& subject, std::function<void()> callback) -> Calls::Token
            {
                if (fromTheTemplateNotification)
                {
                    return std::make_shared<TemplateListener>(fog, std::move(callback));
                }
                return std::make_shared<VqTest::AssetEventListener>(subject.m_id, std::move(callback));
            };
            calls.trigger = [](LibraryWithPassAsset& subject)
            {
                // Both values are copied before the event is sent. A callback may destroy the
                // subject while the event is running, and references into it would then dangle
                // under the handlers that are still to come.
                const AssetId reloadedAt = subject.m_id;
                const Asset<VQ::Data::AssetData> data(subject.m_reloaded);
                VQ::Data::AssetBus::Event(reloadedAt, &VQ::Data::AssetEvents::OnAssetReloaded, data);
            };
            // Behind the library the reloaded template is stored; inside its registration the one before still is.
            calls.ask = [fog, fromTheTemplateNotification](LibraryWithPassAsset& subject)
            {
                const std::shared_ptr<PassTemplate> stored = subject.m_library->GetPassTemplate(fog);
                ASSERT_NE(stored, nullptr);
                // Tells the two places apart: a handler behind the library finds RasterPass, the
                // reloaded class, while a listener inside still finds ComputePass, because the
                // entry is exchanged only after the notification.
                EXPECT_EQ(stored->m_passClass, VQ::Name(fromTheTemplateNotification ? "ComputePass" : "RasterPass"));
                EXPECT_TRUE(subject.m_library->GetPassesForTemplate(fog).empty());
            };
            // Behind the library: it shuts down and leaves every asset id. Inside: the template being registered goes.
            calls.clear = [fog, fromTheTemplateNotification](LibraryWithPassAsset& subject)
            {
                if (fromTheTemplateNotification)
                {
                    // Takes away the entry that the reload handler is working on. It came from a
                    // pass asset loaded directly and has no passes, so this removal raises no
                    // assertion by itself.
                    subject.m_library->RemovePassTemplate(fog);
                }
                else
                {
                    subject.m_library->Shutdown();
                }
            };
            // The pass system holds its library by value: nothing it tells can destroy it while it registers.
            calls.destroyableFromInside = !fromTheTemplateNotification;
            return calls;
        };
        // One run for each place. The trace label names it, since a failure inside the matrix
        // would otherwise look the same for both.
        for (const bool fromInside : { false, true })
        {
            SCOPED_TRACE(fromInside ? "listeners of the template registration" : "other handlers of the reload");
            VqTest::RunCallbackMatrix(table(fromInside));
        }
        // Checked once after both runs, so it covers every library that was made, reloaded,
        // cleared or destroyed on the way.
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
        EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
    }
} // namespace RpiTest
