/*
 * Checks the scene rules from three sides: the values they hold and return in code, the defaults
 * the UVs rule takes from the settings registry, and what the rules declare to serialize, edit and
 * script contexts. The UVs tests share a fixture whose trace records warnings, and they set
 * registry keys before a rule is built because the default is taken at construction. The
 * reflection tests read field names, versions, labels and attributes back as data and compare them
 * with fixed expectations.
 */
#include "ReflectionProbe.h"

#include <SceneData/Rules/ProductContentSignatureRule.h>
#include <SceneData/Rules/TangentsRule.h>
#include <SceneData/Rules/UVsRule.h>
#include <SceneData/Rules/UnmodifiableRule.h>

#include <SceneCore/Containers/SceneManifest.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Support/ScopedSettingsRegistry.h>

#include <VqCore/RTTI/AttributeReader.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <optional>

namespace
{
    using VQ::SceneAPI::DataTypes::MikkTSpaceMethod;
    using VQ::SceneAPI::DataTypes::TangentGenerationMethod;
    using VQ::SceneAPI::DataTypes::UVsGenerationMethod;
    using VQ::SceneAPI::SceneData::ProductContentSignatureRule;
    using VQ::SceneAPI::SceneData::TangentsRule;
    using VQ::SceneAPI::SceneData::UnmodifiableRule;
    using VQ::SceneAPI::SceneData::UVsRule;

    // Fixed numbers for the two visibility answers, compared after a cast to u32, so a change in
    // what the rule returns can't go unnoticed by changing a shared constant with it.
    constexpr VQ::u32 Show = 0xA43C82DD;
    constexpr VQ::u32 Hide = 0x32AB90F7;

    // A tangents rule whose generation method a test sets the way reflection would.
    class EditedTangentsRule : public TangentsRule
    {
    public:
        void Edit(TangentGenerationMethod method, MikkTSpaceMethod space)
        {
            m_generationMethod = method;
            m_tSpaceMethod = space;
        }
    };

    TEST(TangentsRule, OffersTheSpaceMethodOnlyForMikkT)
    {
        EditedTangentsRule rule;
        EXPECT_EQ(rule.GetGenerationMethod(), TangentGenerationMethod::MikkT);
        EXPECT_EQ(rule.GetMikkTSpaceMethod(), MikkTSpaceMethod::TSpace);
        EXPECT_EQ(static_cast<VQ::u32>(rule.GetSpaceMethodVisibility()), Show);
        rule.Edit(TangentGenerationMethod::FromSourceScene, MikkTSpaceMethod::TSpaceBasic);
        EXPECT_EQ(static_cast<VQ::u32>(rule.GetSpaceMethodVisibility()), Hide);
        // Hiding the choice doesn't reset it: the basic method set above is still returned while
        // MikkT is off.
        EXPECT_EQ(rule.GetMikkTSpaceMethod(), MikkTSpaceMethod::TSpaceBasic);
    }

    class UVsRuleTest : public ::testing::Test
    {
    protected:
        // Made anew for each test and before its body runs, so reports from rules built in the
        // test are captured.
        VqTest::RecordingTrace m_trace;
    };

    TEST_F(UVsRuleTest, WithoutRegistryOrKeysTheBuiltInDefaultsApply)
    {
        // Runs once with no registry at all and once with an empty one; both have to give the same
        // defaults without a report.
        for (bool withRegistry : { false, true })
        {
            std::optional<VqFrameworkTest::ScopedSettingsRegistry> registry;
            if (withRegistry)
            {
                registry.emplace();
            }
            const UVsRule rule;
            EXPECT_EQ(rule.GetGenerationMethod(), UVsGenerationMethod::SphericalProjection);
            EXPECT_FALSE(rule.GetReplaceExisting());
            EXPECT_EQ(UVsRule::GetDefaultGenerationMethodWithNoRule(), UVsGenerationMethod::LeaveSceneDataAsIs);
        }
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(UVsRuleTest, RegistryNamesMethodsIgnoringCaseAndWarnsOnAnythingElse)
    {
        VqFrameworkTest::ScopedSettingsRegistry registry;
        struct Case
        {
            const char* m_value;
            UVsGenerationMethod m_expected;
            // Tells an accepted name from a fallback: both can end in SphericalProjection, and
            // only the warning sets them apart.
            bool m_warns;
        };
        // Case is ignored but the rest must match exactly. "SPHERICALPROJECTION" is accepted,
        // whereas the inner space in "Spherical Projection" makes it unknown, so the built-in
        // default is used with a warning; a trailing space is refused the same way.
        const Case cases[] = {
            { "LeaveSceneDataAsIs", UVsGenerationMethod::LeaveSceneDataAsIs, false },
            { "leavescenedataasis", UVsGenerationMethod::LeaveSceneDataAsIs, false },
            { "SPHERICALPROJECTION", UVsGenerationMethod::SphericalProjection, false },
            { "Spherical Projection", UVsGenerationMethod::SphericalProjection, true },
            { "LeaveSceneDataAsIs ", UVsGenerationMethod::SphericalProjection, true },
            { "", UVsGenerationMethod::SphericalProjection, true },
        };
        for (const Case& c : cases)
        {
            m_trace.Clear();
            ASSERT_TRUE(registry->Set(UVsRule::DefaultWhenRuleIsPresentKey, c.m_value));
            EXPECT_EQ(UVsRule().GetGenerationMethod(), c.m_expected) << '"' << c.m_value << '"';
            EXPECT_EQ(UVsRule::GetDefaultGenerationMethodWhenAddingNewRule(), c.m_expected) << '"' << c.m_value << '"';
            if (c.m_warns)
            {
                const std::string warning = "Warning: '" + std::string(c.m_value) +
                    "' is not a valid default UV generation method. Check the value of "
                    "/ZENO/SceneAPI/UVsGenerateComponent/DefaultGenerationMethodWhenRuleIsPresent in your settings registry, and "
                    "change it to 'LeaveSceneDataAsIs' or 'SphericalProjection'";
                // Building the rule and asking for the default directly each look up the setting
                // and warn, hence the same text twice.
                EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ warning, warning })) << '"' << c.m_value << '"';
            }
            else
            {
                EXPECT_TRUE(m_trace.Reports().empty()) << '"' << c.m_value << '"';
            }
        }

        m_trace.Clear();
        ASSERT_TRUE(registry->Set(UVsRule::DefaultIfNoRulePresentKey, "sphericalprojection"));
        EXPECT_EQ(UVsRule::GetDefaultGenerationMethodWithNoRule(), UVsGenerationMethod::SphericalProjection);
        // A value that isn't a string counts as no setting: the built-in default applies and,
        // unlike a wrong name, it brings no warning. The key had just selected
        // SphericalProjection, so LeaveSceneDataAsIs shows that the earlier value is gone.
        ASSERT_TRUE(registry->Set(UVsRule::DefaultIfNoRulePresentKey, static_cast<VQ::s64>(1)));
        EXPECT_EQ(UVsRule::GetDefaultGenerationMethodWithNoRule(), UVsGenerationMethod::LeaveSceneDataAsIs);
        ASSERT_TRUE(registry->Set(UVsRule::DefaultWhenRuleIsPresentKey, false));
        EXPECT_EQ(UVsRule().GetGenerationMethod(), UVsGenerationMethod::SphericalProjection);
        EXPECT_TRUE(m_trace.Reports().empty());
    }

    TEST_F(UVsRuleTest, ALoadedRuleKeepsItsStoredMethodWhateverTheRegistrySays)
    {
        VqTest::ReflectionApplicationStub host;
        VQ::SerializeContext& serialize = host.Serialize();
        VQ::SceneAPI::DataTypes::IManifestObject::Reflect(&serialize);
        // This base is registered by hand so that the chain from the manifest object to the UVs
        // rule is complete in the context that saves and loads it.
        serialize.Class<VQ::SceneAPI::DataTypes::IRule, VQ::SceneAPI::DataTypes::IManifestObject>()->Version(1);
        UVsRule::Reflect(&serialize);
        VQ::SceneAPI::Containers::SceneManifest::Reflect(&serialize);

        VqFrameworkTest::ScopedSettingsRegistry registry;
        ASSERT_TRUE(registry->Set(UVsRule::DefaultWhenRuleIsPresentKey, "LeaveSceneDataAsIs"));
        VQ::SceneAPI::Containers::SceneManifest stored;
        // The rule takes LeaveSceneDataAsIs from the registry here, when it is built; the later
        // change of the key must not reach it.
        stored.AddEntry(VQStd::make_shared<UVsRule>());
        // Saved once the registry names the other method, so the stored value differs from a new rule's.
        ASSERT_TRUE(registry->Set(UVsRule::DefaultWhenRuleIsPresentKey, "SphericalProjection"));
        auto document = stored.SaveToJsonDocument();
        ASSERT_TRUE(document);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.value().Accept(writer);

        VQ::SceneAPI::Containers::SceneManifest loaded;
        const auto outcome = loaded.LoadFromString(buffer.GetString());
        ASSERT_TRUE(outcome.IsSuccess()) << outcome.GetError().c_str();
        ASSERT_EQ(loaded.GetEntryCount(), 1u);
        const auto* rule = VQ::RttiCast<const UVsRule>(loaded.GetValue(0).get());
        ASSERT_NE(rule, nullptr);
        // A rule built at this point would start with SphericalProjection, so LeaveSceneDataAsIs
        // can only have come from the stored text.
        EXPECT_EQ(rule->GetGenerationMethod(), UVsGenerationMethod::LeaveSceneDataAsIs);
        EXPECT_NE(std::string(buffer.GetString()).find("\"generationMethod\""), std::string::npos) << buffer.GetString();
    }

    TEST(UnmodifiableRule, PutsTheNoticeBeforeTheTooltipWhereOtherRulesLeaveIt)
    {
        UnmodifiableRule unmodifiable;
        VQStd::string tooltip = "Meshes of the arm.";
        // Returns true when the tooltip was changed. The notice goes in front and ends in a space,
        // which stays even when there is no text to follow it.
        EXPECT_TRUE(unmodifiable.ModifyTooltip(tooltip));
        EXPECT_EQ(tooltip, "This group is not modifiable. Meshes of the arm.");
        VQStd::string none;
        EXPECT_TRUE(unmodifiable.ModifyTooltip(none));
        EXPECT_EQ(none, "This group is not modifiable. ");

        TangentsRule tangents;
        VQStd::string untouched = "Meshes of the arm.";
        // A rule that has nothing to add returns false and leaves the caller's string as it was.
        EXPECT_FALSE(tangents.ModifyTooltip(untouched));
        EXPECT_EQ(untouched, "Meshes of the arm.");
        EXPECT_TRUE(unmodifiable.RTTI_IsTypeOf(VQ::SceneAPI::DataTypes::IUnmodifiableRule::RTTI_Type()));
        EXPECT_TRUE(unmodifiable.RTTI_IsTypeOf(VQ::SceneAPI::DataTypes::IRule::RTTI_Type()));
    }

    TEST(ProductContentSignatureRule, StoresItsSignatureAndCopiesIt)
    {
        ProductContentSignatureRule rule;
        EXPECT_TRUE(rule.GetTypeId().IsNull());
        EXPECT_TRUE(rule.GetNodePath().empty());
        EXPECT_TRUE(rule.GetContentHash().empty());
        EXPECT_TRUE(rule.GetProductType().empty());
        const VQ::Uuid id = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        rule.SetTypeId(id);
        rule.SetNodePath("RootNode.arm");
        // Gives the rule its own path back, which has to survive even if the argument refers to
        // the very string being assigned.
        rule.SetNodePath(rule.GetNodePath());
        rule.SetContentHash("ab12");
        rule.SetProductType("Model");
        const ProductContentSignatureRule copy(rule);
        EXPECT_EQ(copy.GetTypeId(), id);
        EXPECT_EQ(copy.GetNodePath(), "RootNode.arm");
        EXPECT_EQ(copy.GetContentHash(), "ab12");
        EXPECT_EQ(copy.GetProductType(), "Model");
    }

    TEST(SceneRulesReflection, FieldsVersionsAndEditorEntriesAreThoseStoredManifestsUse)
    {
        VQ::SerializeContext serialize(true, true);
        TangentsRule::Reflect(&serialize);
        UVsRule::Reflect(&serialize);
        UnmodifiableRule::Reflect(&serialize);
        ProductContentSignatureRule::Reflect(&serialize);
        struct Case
        {
            VQ::Uuid m_type;
            unsigned int m_version;
            std::vector<std::string> m_fields;
            std::vector<std::string> m_labels;
            const char* m_displayName;
        };
        const Case cases[] = {
            { TangentsRule::RTTI_Type(), 4, { "tangentSpace", "tSpaceMethod" }, { "Generation Method", "TSpace Method" }, "Tangents" },
            { UVsRule::RTTI_Type(), 1, { "BaseClass1", "generationMethod", "replaceExisting" }, { "Generation Method", "Replace existing UVs" }, "UVs" },
            { UnmodifiableRule::RTTI_Type(), 1, {}, {}, "Unmodifiable" },
            { ProductContentSignatureRule::RTTI_Type(), 1, { "typeId", "nodePath", "contentHash", "productType" },
                { "Type ID", "Node Path", "Content Hash", "Product Type" }, "Product Content Signature" },
        };
        for (const Case& c : cases)
        {
            const VQ::Serialize::ClassData* data = serialize.FindClassData(c.m_type);
            ASSERT_NE(data, nullptr) << c.m_displayName;
            EXPECT_EQ(data->m_version, c.m_version) << c.m_displayName;
            std::vector<std::string> fields = SceneDataTest::FieldNames(serialize, c.m_type);
            // The base class entry is taken out of both lists, so it makes no difference whether a
            // rule lists it. The remaining names must match in order: the UVs row is compared as
            // generationMethod, replaceExisting.
            fields.erase(std::remove(fields.begin(), fields.end(), "BaseClass1"), fields.end());
            std::vector<std::string> expected = c.m_fields;
            expected.erase(std::remove(expected.begin(), expected.end(), "BaseClass1"), expected.end());
            EXPECT_EQ(fields, expected) << c.m_displayName;
            // EditLabels keeps only elements tied to a serialized field, so the Unmodifiable row
            // expects no labels even though the rule has an editor element, looked up further
            // down.
            EXPECT_EQ(SceneDataTest::EditLabels(serialize, c.m_type), c.m_labels) << c.m_displayName;
            ASSERT_NE(data->m_editData, nullptr) << c.m_displayName;
            EXPECT_STREQ(data->m_editData->m_name, c.m_displayName);
        }

        // The unmodifiable rule is not auto-expanded; the signature rule keeps its own label.
        const auto editorData = [&](const VQ::Uuid& type) { return serialize.FindClassData(type)->m_editData->FindElementData(0xF44F1A1D); };
        ASSERT_NE(editorData(UnmodifiableRule::RTTI_Type()), nullptr);
        // FindAttribute gives null for an attribute that wasn't declared, so these lines test
        // presence, not value. The unmodifiable and signature rules mirror each other: each has
        // the one attribute that the other lacks.
        EXPECT_EQ(editorData(UnmodifiableRule::RTTI_Type())->FindAttribute(0x306FF5C0), nullptr);
        EXPECT_NE(editorData(UnmodifiableRule::RTTI_Type())->FindAttribute(0x9FF79CAB), nullptr);
        EXPECT_NE(editorData(ProductContentSignatureRule::RTTI_Type())->FindAttribute(0x306FF5C0), nullptr);
        EXPECT_EQ(editorData(ProductContentSignatureRule::RTTI_Type())->FindAttribute(0x9FF79CAB), nullptr);
        EXPECT_NE(editorData(TangentsRule::RTTI_Type())->FindAttribute(0x306FF5C0), nullptr);

        VQ::BehaviorContext behavior;
        ProductContentSignatureRule::Reflect(&behavior);
        TangentsRule::Reflect(&behavior);
        VQ::BehaviorClass* scripted = behavior.FindClassByTypeId(ProductContentSignatureRule::RTTI_Type());
        ASSERT_NE(scripted, nullptr);
        EXPECT_EQ(scripted->m_name, "ProductContentSignatureRule");
        // Scripts reach this rule through its request bus; the class itself offers no methods.
        EXPECT_EQ(scripted->m_requestBuses.count("ProductContentSignatureRuleBus"), 1u);
        EXPECT_TRUE(scripted->m_methods.empty());
        EXPECT_EQ(scripted->m_baseClasses, (VQStd::vector<VQ::Uuid>{ VQ::SceneAPI::DataTypes::IRule::RTTI_Type(),
                                               VQ::SceneAPI::DataTypes::IManifestObject::RTTI_Type() }));
        // Reflecting the tangents rule to a behavior context is allowed but registers no script
        // class.
        EXPECT_EQ(behavior.FindClassByTypeId(TangentsRule::RTTI_Type()), nullptr);
    }

    TEST(SceneRulesReflection, TangentEditorOffersBothMethodsAndHidesTheSpaceChoiceWithoutMikkT)
    {
        VQ::SerializeContext serialize(true, true);
        TangentsRule::Reflect(&serialize);
        const VQ::Edit::ClassData* edit = serialize.FindClassData(TangentsRule::RTTI_Type())->m_editData;
        ASSERT_NE(edit, nullptr);
        const VQ::Edit::ElementData* generation = nullptr;
        const VQ::Edit::ElementData* space = nullptr;
        for (const VQ::Edit::ElementData& element : edit->m_elements)
        {
            // An element's name can be null, so the pointer is tested before a string is made from
            // it; comparing strings rather than pointers matches the text.
            if (element.m_name && std::string(element.m_name) == "Generation Method")
            {
                generation = &element;
            }
            if (element.m_name && std::string(element.m_name) == "TSpace Method")
            {
                space = &element;
            }
        }
        ASSERT_TRUE(generation && space);
        EXPECT_EQ(static_cast<VQ::u32>(generation->m_elementId), 0x858D0AE9u);
        VQ::Crc32 notify;
        // Read without an instance, as the notification value does not depend on a rule; the
        // visibility below needs a rule to ask.
        ASSERT_TRUE(VQ::ReadAttributeValue(generation->FindAttribute(0xF793BC19), nullptr, notify));
        EXPECT_EQ(static_cast<VQ::u32>(notify), 0xEFBC823Cu);
        const auto entries = [](const VQ::Edit::ElementData& element)
        {
            std::vector<std::string> texts;
            for (const auto& [id, attribute] : element.m_attributes)
            {
                VQStd::pair<int, const char*> entry{};
                // Several attributes share this id, one for each choice, so the list is walked
                // instead of using a single lookup. A pair of 1 and MikkT becomes the text "1
                // MikkT".
                if (static_cast<VQ::u32>(id) == 0x7A28C4BC && VQ::ReadAttributeValue(attribute, nullptr, entry))
                {
                    texts.push_back(std::to_string(entry.first) + " " + entry.second);
                }
            }
            return texts;
        };
        EXPECT_EQ(entries(*generation), (std::vector<std::string>{ "0 From Source Scene", "1 MikkT" }));
        EXPECT_EQ(entries(*space), (std::vector<std::string>{ "0 TSpace", "1 TSpaceBasic" }));
        // The search text has two spaces after the full stop, as the description does, so tidying
        // the wording breaks the match.
        EXPECT_NE(std::string(space->m_description).find("relief mapping effects.  It calculates"), std::string::npos);

        EditedTangentsRule rule;
        VQ::Crc32 visibility;
        // The attribute asks the rule passed in, so the same attribute answers Show first and Hide
        // once the rule is edited, without a new reflection.
        ASSERT_TRUE(VQ::ReadAttributeValue(space->FindAttribute(0x518E4300), &rule, visibility));
        EXPECT_EQ(static_cast<VQ::u32>(visibility), Show);
        rule.Edit(TangentGenerationMethod::FromSourceScene, MikkTSpaceMethod::TSpace);
        ASSERT_TRUE(VQ::ReadAttributeValue(space->FindAttribute(0x518E4300), &rule, visibility));
        EXPECT_EQ(static_cast<VQ::u32>(visibility), Hide);
    }

    TEST(SceneRulesReflection, RemovingReflectionUnregistersTheRules)
    {
        VQ::SerializeContext serialize(true, true);
        TangentsRule::Reflect(&serialize);
        UnmodifiableRule::Reflect(&serialize);
        // While this mode is on, the same Reflect calls take the classes out instead of adding
        // them, so it has to be switched off again before the context is used normally.
        serialize.EnableRemoveReflection();
        TangentsRule::Reflect(&serialize);
        UnmodifiableRule::Reflect(&serialize);
        serialize.DisableRemoveReflection();
        EXPECT_EQ(serialize.FindClassData(TangentsRule::RTTI_Type()), nullptr);
        EXPECT_EQ(serialize.FindClassData(UnmodifiableRule::RTTI_Type()), nullptr);
    }
} // namespace
