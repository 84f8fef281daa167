/*
 * Covers the ordered list of shared rules that RuleContainer keeps: adding, inserting, removing
 * and reading rules, and loading them from data that stored a plain vector. Scales flattens a
 * container into its scale values, so that content and order can be compared in one expectation. A
 * RecordingTrace lives through each test and collects the reports, which lets a test demand a
 * certain message or the absence of asserts. The last test assembles an object stream as text and
 * loads it through the converter of a class registered with a newer version.
 */
#include "ManifestTestTypes.h"

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <gtest/gtest.h>


namespace
{
    using SceneCoreTest::ScaleRule;
    using VQ::SceneAPI::Containers::RuleContainer;

    // The cast result is used unchecked, so the container may hold nothing but ScaleRule objects.
    std::vector<float> Scales(const RuleContainer& rules)
    {
        std::vector<float> scales;
        for (std::size_t index = 0; index < rules.GetRuleCount(); ++index)
        {
            scales.push_back(VQ::RttiCast<ScaleRule>(rules.GetRule(index).get())->m_scale);
        }
        return scales;
    }

    TEST(RuleContainer, ARuleObjectIsHeldOnce)
    {
        VqTest::RecordingTrace trace;
        RuleContainer rules;
        auto rule = VQStd::make_shared<ScaleRule>(1.0f);
        rules.AddRule(rule);
        rules.AddRule(rule);
        // Index 0 is valid, so the refusal is due to the duplicate alone.
        rules.InsertRule(rule, 0);
        // Identity is the pointer and not the value: this second object also has scale 1.0 and is
        // accepted, which makes the count 2.
        rules.AddRule(VQStd::make_shared<ScaleRule>(1.0f));
        EXPECT_EQ(rules.GetRuleCount(), 2u);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Unable to add rule as it's already been added.",
                                       "Unable to insert rule as it has already been added." }));
    }

    TEST(RuleContainer, InsertAndRemoveKeepTheOrder)
    {
        VqTest::RecordingTrace trace;
        RuleContainer rules;
        rules.AddRule(VQStd::make_shared<ScaleRule>(1.0f));
        auto second = VQStd::make_shared<ScaleRule>(2.0f);
        rules.AddRule(second);
        rules.InsertRule(VQStd::make_shared<ScaleRule>(0.5f), 0);
        EXPECT_EQ(Scales(rules), (std::vector<float>{ 0.5f, 1.0f, 2.0f }));
        // An index past the end appends: with three rules held, 99 puts the 9.0 rule at position
        // 3.
        rules.InsertRule(VQStd::make_shared<ScaleRule>(9.0f), 99);
        EXPECT_EQ(Scales(rules), (std::vector<float>{ 0.5f, 1.0f, 2.0f, 9.0f }));
        // Neither removal finds anything. Index 5 is past the four rules, and the new 2.0 rule is
        // a different object from the one held, so its equal scale does not count.
        rules.RemoveRule(5);
        rules.RemoveRule(VQStd::make_shared<ScaleRule>(2.0f));
        EXPECT_EQ(rules.GetRuleCount(), 4u);
        rules.RemoveRule(second);
        // Removing second left 0.5, 1.0, 9.0, so index 0 now takes out the 0.5 rule.
        rules.RemoveRule(0);
        EXPECT_EQ(Scales(rules), (std::vector<float>{ 1.0f, 9.0f }));
        // Out-of-range inserts and removals pass without an assert, whereas reading index 2 of two
        // rules gives null and leaves a report.
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_EQ(rules.GetRule(2), nullptr);
        EXPECT_TRUE(trace.Saw("Cannot get rule. Index 2 is out of range."));
    }

    // A group class of the older kind kept its rules in a plain vector.
    class OldGroup : public VQ::SceneAPI::DataTypes::IManifestObject
    {
    public:
        VQ_RTTI(OldGroup, "{93D1E7A4-2B6C-4F8E-A0D9-5C7B3E1F6A82}", VQ::SceneAPI::DataTypes::IManifestObject);
        RuleContainer m_rules;

        // Data of version 2 or later is accepted unchanged, and older data goes through the vector
        // conversion.
        static bool Converter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node)
        {
            return node.GetVersion() >= 2 || RuleContainer::VectorToRuleContainerConverter(context, node);
        }
    };

    TEST(RuleContainer, AnOldRuleVectorBecomesAContainer)
    {
        VqTest::ReflectionApplicationStub host;
        VqTest::RecordingTrace trace;
        SceneCoreTest::ReflectManifestTypes(host.Serialize());
        // The class is registered as version 2 while the stream below says 1, and this difference
        // makes the loader run the converter.
        host.Serialize().Class<OldGroup, VQ::SceneAPI::DataTypes::IManifestObject>()->Version(2, &OldGroup::Converter)->Field("rules", &OldGroup::m_rules);

        // Produces one shared pointer element holding a ScaleRule with the given scale. The
        // pointer's type id is filled in by the replacement loop further down.
        auto rule = [](const char* scale)
        {
            return std::string(R"(<Class name="VQStd::shared_ptr&lt;IRule&gt;" field="element" type="{00000000-0000-0000-0000-000000000000}">
                <Class name="ScaleRule" field="element" version="1" type="{E1B2C3D4-A5F6-4788-99AA-BBCCDDEEFF01}">
                    <Class name="IRule" field="BaseClass1" version="1" type="{81267F8B-3963-423B-9FF7-D276D82CD110}">
                        <Class name="IManifestObject" field="BaseClass1" type="{3B839407-1884-4FF4-ABEA-CA9D347E83F7}"/>
                    </Class>
                    <Class name="float" field="scale" value=")") + scale + R"(" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
                </Class>
            </Class>)";
        };
        // The ids of these template instantiations are asked from the serializer, so the text
        // carries the same ids the loader looks for.
        const VQ::Uuid pointerType = VQ::SerializeGenericTypeInfo<RuleContainer::Rule>::GetClassTypeId();
        const VQ::Uuid vectorType = VQ::SerializeGenericTypeInfo<VQStd::vector<RuleContainer::Rule>>::GetClassTypeId();
        // The stored vector has three pointers: one without an object inside, then rules of scale
        // 1.5 and 3.0.
        std::string xml = R"(<ObjectStream version="3">
    <Class name="OldGroup" version="1" type="{93D1E7A4-2B6C-4F8E-A0D9-5C7B3E1F6A82}">
        <Class name="IManifestObject" field="BaseClass1" type="{3B839407-1884-4FF4-ABEA-CA9D347E83F7}"/>
        <Class name="VQStd::vector" field="rules" type=")" + vectorType.ToString<std::string>() + R"(">
            <Class name="VQStd::shared_ptr&lt;IRule&gt;" field="element" type="{00000000-0000-0000-0000-000000000000}"/>
            )" + rule("1.5") + rule("3.0") + R"(
        </Class>
    </Class>
</ObjectStream>)";
        const std::string nullType = "{00000000-0000-0000-0000-000000000000}";
        // Each search resumes where the last id was written. The loop ends because the id put in
        // differs from the one searched for.
        for (std::size_t at = xml.find(nullType); at != std::string::npos; at = xml.find(nullType, at))
        {
            xml.replace(at, nullType.size(), pointerType.ToString<std::string>());
        }

        OldGroup group;
        // Created after the replacements, so that it gets the address and size of the finished
        // text.
        VQ::IO::MemoryStream stream(xml.data(), xml.size());
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(stream, &host.Serialize(), VQ::VqTypeInfo<OldGroup>::Uuid(), &group));
        // Three stored pointers become two rules: the empty one is dropped and the others keep
        // their order.
        EXPECT_EQ(Scales(group.m_rules), (std::vector<float>{ 1.5f, 3.0f }));
    }
} // namespace
