/*
 * Checks when the XML schema rules count as valid, and what their reflection offers to
 * serialization and to the editor. The rule tests build small objects by hand, nesting calls to
 * Element for trees, and ask Valid. The reflection tests share a fixture that registers the schema
 * classes in a context of its own and then read back versions, fields, labels and attributes. The
 * edit context has to exist before the classes are reflected, or there would be no labels to look
 * up.
 */
#include <VqFramework/Asset/XmlSchemaAsset.h>

#include <Common/RecordingTrace.h>

#include <VqCore/RTTI/Attribute.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VqFramework;

    // Calls nest to build a tree, and leaving out the children gives a leaf. An empty name is
    // accepted on purpose, since that is how the tests make invalid elements.
    XmlSchemaElement Element(const char* name, VQStd::vector<XmlSchemaElement> children = {})
    {
        XmlSchemaElement element;
        element.m_name = name;
        element.m_childElements = std::move(children);
        return element;
    }

    TEST(XmlSchemaRules, MatchingRuleNeedsOnlyAFilePathPattern)
    {
        MatchingRule rule;
        // The other fields are filled first to show that they cannot make a rule valid. Setting
        // the path pattern alone then changes the answer.
        rule.m_excludedFilePathPattern = "*.bak";
        rule.m_versionConstraints = { ">=1.0" };
        EXPECT_FALSE(rule.Valid());
        rule.m_filePathPattern = "*Fonts/*.xml";
        EXPECT_TRUE(rule.Valid());
    }

    TEST(XmlSchemaRules, ElementsAreValidWhenTheyAndAllTheirChildrenAreNamed)
    {
        XmlSchemaElement unnamedAttributes = Element("root");
        // Adds two attributes that keep their default state, without names. The element must stay
        // valid, as attributes do not count.
        unnamedAttributes.m_attributes.resize(2);
        struct Case
        {
            const char* m_label;
            XmlSchemaElement m_element;
            bool m_valid;
        };
        // The fourth row has a valid first child and the unnamed element one level below the
        // second, so it fails only if the check visits all children and descends into them.
        const Case cases[] = {
            { "unnamed", Element(""), false },
            { "named leaf with unnamed attributes", unnamedAttributes, true },
            { "unnamed child", Element("root", { Element("") }), false },
            { "unnamed grandchild after a valid child", Element("root", { Element("a"), Element("b", { Element("") }) }), false },
            { "three named levels", Element("root", { Element("a", { Element("b") }) }), true },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_element.Valid(), c.m_valid) << c.m_label;
        }
    }

    TEST(XmlSchemaRules, DependencySearchRuleChecksEveryDefinitionsStructure)
    {
        DependencySearchRule rule;
        // With nothing to check, the rule counts as valid.
        EXPECT_TRUE(rule.Valid()) << "no definitions";
        SearchRuleDefinition good;
        good.m_searchRuleStructure = Element("root", { Element("child") });
        rule.m_searchRuleDefinitions.push_back(good);
        EXPECT_TRUE(rule.Valid());
        SearchRuleDefinition bad;
        bad.m_searchRuleStructure = Element("root", { Element("") });
        // Added behind a valid definition, so a check that stopped at the first one would miss it.
        rule.m_searchRuleDefinitions.push_back(bad);
        EXPECT_FALSE(rule.Valid());
    }

    // The trace is declared before the context, so it already records while SetUp reflects, and
    // tests can ask for errors from that step.
    class XmlSchemaReflection : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_context.CreateEditContext();
            ReflectAll();
        }

        // Kept apart from SetUp because the removal test runs the same calls a second time with
        // the context in remove mode.
        void ReflectAll()
        {
            VersionSearchRule::Reflect(&m_context);
            MatchingRule::Reflect(&m_context);
            XmlSchemaAttribute::Reflect(&m_context);
            XmlSchemaElement::Reflect(&m_context);
            SearchRuleDefinition::Reflect(&m_context);
            DependencySearchRule::Reflect(&m_context);
            XmlSchemaAsset::Reflect(&m_context);
        }

        // Finds an editor entry by its display label, not by its field name. The result is null
        // for an unknown class, a class without edit data or a label that is not there, so callers
        // assert on it first.
        const VQ::Edit::ElementData* EditElement(const VQ::Uuid& classId, const char* name) const
        {
            const VQ::Serialize::ClassData* classData = m_context.FindClassData(classId);
            if (!classData || !classData->m_editData)
            {
                return nullptr;
            }
            for (const VQ::Edit::ElementData& element : classData->m_editData->m_elements)
            {
                // Entries may come without a name, and building a string from a null pointer is
                // undefined.
                if (element.m_name && std::string(element.m_name) == name)
                {
                    return &element;
                }
            }
            return nullptr;
        }

        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };

    TEST_F(XmlSchemaReflection, PathDependencyTypeIsShownOnlyForPathAttributes)
    {
        const VQ::Edit::ElementData* element = EditElement(VQ::VqTypeInfo<XmlSchemaAttribute>::Uuid(), "Path Dependency Type");
        ASSERT_NE(element, nullptr);
        // The visibility is a function evaluated on an instance, not a fixed value. The cast gives
        // null if it was registered as another kind of attribute.
        auto* visibility = VQ::RttiCast<VQ::AttributeFunction<VQ::Crc32()>>(element->FindAttribute(VQ::AttributeId(VQ::Crc32("Visibility"))));
        ASSERT_NE(visibility, nullptr);

        // A new attribute answers like a relative path. Switching to Asset and back shows that the
        // answer is worked out anew from the type at each call.
        XmlSchemaAttribute attribute;
        EXPECT_EQ(static_cast<VQ::u32>(visibility->Invoke(&attribute)), 0xA43C82DDu);
        attribute.m_type = XmlSchemaAttribute::AttributeType::Asset;
        EXPECT_EQ(static_cast<VQ::u32>(visibility->Invoke(&attribute)), 0x32AB90F7u);
        attribute.m_type = XmlSchemaAttribute::AttributeType::RelativePath;
        EXPECT_EQ(static_cast<VQ::u32>(visibility->Invoke(&attribute)), 0xA43C82DDu);
    }

    TEST_F(XmlSchemaReflection, SchemaAssetIsEditableAndEditsTheFlagBeforeTheDependencyRules)
    {
        const VQ::Serialize::ClassData* classData = m_context.FindClassData(XmlSchemaAsset::RTTI_Type());
        ASSERT_NE(classData, nullptr);
        EXPECT_EQ(classData->m_version, 3u);
        bool editable = false;
        for (const auto& [id, attribute] : classData->m_attributes)
        {
            if (static_cast<VQ::u32>(id) == 0xC4EFD0F7u)
            {
                auto* value = VQ::RttiCast<VQ::AttributeData<bool>>(attribute.get());
                // Stays false if the attribute is absent, has another type or holds false, so all
                // three fail the same check. The value is constant, so no instance is needed to
                // read it.
                editable = value && value->Get(nullptr);
            }
        }
        EXPECT_TRUE(editable);
        std::vector<std::string> fields;
        for (const VQ::Serialize::ClassElement& element : classData->m_elements)
        {
            fields.push_back(element.m_name);
        }
        // The two orders differ: the flag is the last of the stored fields but comes third among
        // the labels, ahead of the dependency rules.
        EXPECT_EQ(fields, (std::vector<std::string>{ "VersionSearchRule", "MatchingRules", "DependencySearchRules", "useVQSerialization" }));
        ASSERT_NE(classData->m_editData, nullptr);
        std::vector<std::string> labels;
        for (const VQ::Edit::ElementData& element : classData->m_editData->m_elements)
        {
            if (element.m_name)
            {
                labels.push_back(element.m_name);
            }
        }
        EXPECT_EQ(labels, (std::vector<std::string>{ "Version Search Rule", "Matching Rules", "Use VQ Serialization for dependencies",
                              "Dependency Search Rules" }));
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(XmlSchemaReflection, RemovingReflectionTakesEveryClassAway)
    {
        // In this mode the same Reflect calls unregister the classes. It is switched off again
        // before the lookups.
        m_context.EnableRemoveReflection();
        ReflectAll();
        m_context.DisableRemoveReflection();
        for (const VQ::Uuid& id : { VQ::VqTypeInfo<VersionSearchRule>::Uuid(), VQ::VqTypeInfo<MatchingRule>::Uuid(),
                 VQ::VqTypeInfo<XmlSchemaAttribute>::Uuid(), VQ::VqTypeInfo<XmlSchemaElement>::Uuid(), VQ::VqTypeInfo<SearchRuleDefinition>::Uuid(),
                 VQ::VqTypeInfo<DependencySearchRule>::Uuid(), XmlSchemaAsset::RTTI_Type() })
        {
            EXPECT_EQ(m_context.FindClassData(id), nullptr) << id.ToFixedString().c_str();
        }
    }
} // namespace
