/*
 * Exercises values whose property type is not known when their JSON is read. Loading keeps a
 * candidate for the types the text can be read as, and Resolve later looks up a property in a
 * layout and takes the candidate of that property's type. GetValue is meant to follow a successful
 * Resolve or a SetValue; before that it asserts. The tests also cover reuse of one object,
 * comparison, and writing a value before or after it is resolved. Reports gather in the fixture's
 * trace, so tests clear it before the call they want to examine.
 */
#include <Lumora/RPI.Edit/Material/MaterialPropertyValueSourceData.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>

#include <MaterialJsonFixture.h>
#include <Tests/RPI/MaterialPropertiesLayoutTester.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    namespace JSR = VQ::JsonSerializationResult;
    using namespace VQ::RPI;
    using DataType = MaterialPropertyDataType;
    using Unresolved = MaterialPropertyValueSourceData;

    // A sampler state with one member changed and the rest at their defaults, the same state that
    // a JSON object naming only that member should give.
    VQ::RHI::SamplerState Anisotropy(uint32_t maximum)
    {
        VQ::RHI::SamplerState state;
        state.m_anisotropyMax = maximum;
        return state;
    }

    class MaterialPropertyValueSourceDataTest : public RpiEditTest::MaterialJsonTest
    {
    protected:
        // One property for each data type the tests ask for, so picking a property name means
        // picking the required type. The enum needs its value names as well.
        VQStd::intrusive_ptr<MaterialPropertiesLayout> m_layout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("f", DataType::Float),
            MakeDescriptor("i", DataType::Int), MakeDescriptor("e", DataType::Enum, { "Off", "On" }), MakeDescriptor("v", DataType::Vector3),
            MakeDescriptor("b", DataType::Bool), MakeDescriptor("s", DataType::SamplerState) });

        // Drops the result code, so a failed load still returns an object, one without candidates
        // if nothing matched. Tests that care about failure pass a vector and look at the
        // messages.
        Unresolved Read(const char* json, std::vector<std::string>* messages = nullptr)
        {
            Unresolved value;
            Load(value, json, messages);
            return value;
        }
    };

    TEST_F(MaterialPropertyValueSourceDataTest, ResolveTakesTheCandidateOfThePropertysType)
    {
        // The text 3 appears twice, once for an Int and once for a Float, because one text can
        // yield several candidates and the property alone decides between them. The last two rows
        // fail for want of a candidate: an array gives no string for the enum, and the word On
        // gives no number.
        const struct
        {
            const char* m_json;
            const char* m_property;
            MaterialPropertyValue m_expected; //!< invalid when it cannot resolve
        } cases[] = {
            { "2.5", "f", MaterialPropertyValue(2.5f) },
            { "3", "i", MaterialPropertyValue(int32_t(3)) },
            { "3", "f", MaterialPropertyValue(3.0f) },
            { "true", "b", MaterialPropertyValue(true) },
            { R"("On")", "e", MaterialPropertyValue(VQStd::string("On")) },
            { "[1, 2, 3]", "v", MaterialPropertyValue(VQ::Vector3(1, 2, 3)) },
            // A sampler object that names only some members still reads as a sampler state.
            { R"({"m_anisotropyMax": 4})", "s", MaterialPropertyValue(Anisotropy(4)) },
            // An empty object names no member at all: a sampler state of all defaults.
            { "{}", "s", MaterialPropertyValue(VQ::RHI::SamplerState()) },
            { "[1, 2, 3]", "e", MaterialPropertyValue() },
            { R"("On")", "f", MaterialPropertyValue() },
        };
        for (const auto& c : cases)
        {
            m_trace.Clear();
            const Unresolved value = Read(c.m_json);
            // Resolve can be called on a const object, yet it changes what IsResolved and GetValue
            // answer afterwards. A const value is therefore not a fixed one, which matters when it
            // is shared.
            EXPECT_EQ(value.Resolve(*m_layout, VQ::Name(c.m_property)), c.m_expected.IsValid()) << c.m_json << " as " << c.m_property;
            EXPECT_EQ(value.IsResolved(), c.m_expected.IsValid());
            if (c.m_expected.IsValid())
            {
                EXPECT_EQ(value.GetValue(), c.m_expected) << c.m_json << " as " << c.m_property;
                EXPECT_TRUE(m_trace.Reports().empty());
            }
            else
            {
                // The type's name is taken from the layout's descriptor, so the expected message
                // follows the property of the row.
                const std::string required = ToString(m_layout->GetPropertyDescriptor(m_layout->FindPropertyIndex(VQ::Name(c.m_property)))->GetDataType());
                EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialPropertyValueSourceData: Value for material property '" +
                                                std::string(c.m_property) + "' is invalid. " + required + " is required." }));
            }
        }
        m_trace.Clear();
        // An unknown property fails with a message of its own. The value has candidates, so the
        // lookup is the sole cause.
        EXPECT_FALSE(Read("1").Resolve(*m_layout, VQ::Name("missing")));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "MaterialPropertyValueSourceData: Material property 'missing' can't be found." }));
    }

    // A second Resolve, or a second Load into the same object, must answer for what it was given now: nothing of
    // the earlier property or the earlier JSON may pass for the value.
    TEST_F(MaterialPropertyValueSourceDataTest, ResolvingOrLoadingAgainKeepsNothingOfTheEarlierCall)
    {
        // Each row sets up an earlier state that would give a wrong answer if it survived. In the
        // fourth, 1 is resolved as an Int and then an array is loaded: keeping the old integer
        // would make the last Resolve succeed with 1 instead of failing.
        const struct
        {
            const char* m_label;
            const char* m_firstJson;
            const char* m_firstProperty; //!< resolved after the first load; null for none
            const char* m_secondJson; //!< loaded into the same object; null for none
            const char* m_property;
            MaterialPropertyValue m_expected; //!< invalid when it cannot resolve
        } cases[] = {
            { "resolved again for a property of another type", "[1, 2, 3]", "v", nullptr, "i", MaterialPropertyValue() },
            { "resolved again for a property of the same type", "3", "i", nullptr, "i", MaterialPropertyValue(int32_t(3)) },
            { "loaded again with a value of another type", "true", nullptr, R"("On")", "b", MaterialPropertyValue() },
            { "loaded again after a resolve", "1", "i", "[1, 2, 3]", "i", MaterialPropertyValue() },
            { "loaded again with a value of the same type", "1", "i", "2", "i", MaterialPropertyValue(int32_t(2)) },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_label);
            Unresolved value = Read(c.m_firstJson);
            if (c.m_firstProperty)
            {
                // Ends the test if the first resolve fails, because without it there would be no
                // earlier value to forget.
                ASSERT_TRUE(value.Resolve(*m_layout, VQ::Name(c.m_firstProperty)));
            }
            if (c.m_secondJson)
            {
                Load(value, c.m_secondJson);
                // Loading alone has to discard the resolved value; it must not wait for the next
                // Resolve, since GetValue could be called in between.
                EXPECT_FALSE(value.IsResolved()) << "a value resolved from the earlier JSON";
            }
            // From here on the trace holds only what the final Resolve reports, which the count of
            // exactly one error relies on.
            m_trace.Clear();
            EXPECT_EQ(value.Resolve(*m_layout, VQ::Name(c.m_property)), c.m_expected.IsValid());
            EXPECT_EQ(value.IsResolved(), c.m_expected.IsValid());
            if (c.m_expected.IsValid())
            {
                EXPECT_EQ(value.GetValue(), c.m_expected);
                EXPECT_TRUE(m_trace.Errors().empty());
            }
            else
            {
                EXPECT_EQ(m_trace.Errors().size(), 1u);
            }
        }

        // A value given with SetValue stays when the property has the value's type.
        Unresolved set;
        // No JSON was loaded here, so there are no candidates and the set value itself has to
        // satisfy the property.
        set.SetValue(MaterialPropertyValue(7.0f));
        EXPECT_TRUE(set.Resolve(*m_layout, VQ::Name("f")));
        EXPECT_EQ(set.GetValue(), MaterialPropertyValue(7.0f));
    }

    TEST_F(MaterialPropertyValueSourceDataTest, UnreadableJsonIsUnsupported)
    {
        std::vector<std::string> messages;
        const Unresolved value = Read("null", &messages);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "No possible supported data type match. See MaterialPropertyDataType");
        // Being similar to a fresh object shows that the refused null left no candidate behind.
        EXPECT_TRUE(Unresolved::AreSimilar(value, Unresolved()));

        messages.clear();
        Read("[1, 2]", &messages);
        // Compares the whole list, not just its end: the text is tried as several types, and a
        // report from one that does not fit would show up as an extra entry.
        EXPECT_EQ(messages, (std::vector<std::string>{ "Successfully loaded property value." })) << "failed attempts stay silent";

        m_trace.Clear();
        // The assert is caught by the trace and does not stop the call, which goes on to return an
        // invalid value.
        EXPECT_FALSE(Unresolved().GetValue().IsValid());
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Value is not resolved. Resolve() or SetValue() should be called first before GetValue()." }));
    }

    // Two resolved values are compared directly. If just one side is resolved, its value is
    // compared with the other side's candidate of the same type, and with no such candidate, as
    // for an empty object, the two differ. Two unresolved values are compared by their candidates.
    // The mixed case is checked in both orders because the answer must not depend on which side is
    // resolved.
    TEST_F(MaterialPropertyValueSourceDataTest, Similarity)
    {
        Unresolved resolved;
        resolved.SetValue(MaterialPropertyValue(2.0f));
        Unresolved another;
        another.SetValue(MaterialPropertyValue(2.0f));
        const Unresolved two = Read("2.0");
        const Unresolved three = Read("3.0");

        EXPECT_TRUE(Unresolved::AreSimilar(Unresolved(), Unresolved()));
        EXPECT_FALSE(Unresolved::AreSimilar(Unresolved(), resolved));
        EXPECT_TRUE(Unresolved::AreSimilar(resolved, another));
        EXPECT_TRUE(Unresolved::AreSimilar(resolved, two)) << "the resolved value meets the candidate of its type";
        EXPECT_TRUE(Unresolved::AreSimilar(two, resolved));
        EXPECT_FALSE(Unresolved::AreSimilar(three, resolved));
        EXPECT_TRUE(Unresolved::AreSimilar(two, Read("2.0")));
        EXPECT_FALSE(Unresolved::AreSimilar(two, three));
        EXPECT_FALSE(Unresolved::AreSimilar(two, Read(R"("2.0")")));
    }

    TEST_F(MaterialPropertyValueSourceDataTest, AnUnresolvedValueWrittenAndReadBackResolvesAsBefore)
    {
        // The value is written before anyone knows its property: what is written must still resolve to every
        // type the text it came from did, with the same value.
        const auto layout = MaterialPropertiesLayoutTester::Make({ MakeDescriptor("v2", DataType::Vector2),
            MakeDescriptor("v3", DataType::Vector3), MakeDescriptor("v4", DataType::Vector4), MakeDescriptor("c", DataType::Color),
            MakeDescriptor("f", DataType::Float), MakeDescriptor("i", DataType::Int), MakeDescriptor("u", DataType::UInt),
            MakeDescriptor("b", DataType::Bool) });
        // The large integers guard against a detour through float. 16777217 is 2^24 + 1, which a
        // float rounds to 16777216, so an Int resolved from such text would be off by one.
        // 4294967295 fits the unsigned type but not the signed one.
        for (const char* json :
            { "[1, 2, 3, 4]", "[0.5, 0.25, 0.125, 1.0]", "[1, 2, 3]", "[1, 2]", "0.5", "true", "3", "-7", "16777217", "4294967295" })
        {
            const Unresolved original = Read(json);
            const std::string written = Store(original);
            const Unresolved readBack = Read(written.c_str());
            for (const char* property : { "v2", "v3", "v4", "c", "f", "i", "u", "b" })
            {
                m_trace.Clear();
                // A fresh copy for each property keeps the original unresolved, so one type's
                // result cannot influence the next.
                Unresolved before = original;
                if (!before.Resolve(*layout, VQ::Name(property)))
                {
                    // The requirement runs one way: a type the original text does not resolve to
                    // is skipped, even if the written text would.
                    continue;
                }
                Unresolved after = readBack;
                if (!after.Resolve(*layout, VQ::Name(property)))
                {
                    ADD_FAILURE() << json << " written as " << written << " no longer resolves as " << property;
                    // Moves on after recording the failure, as GetValue on an unresolved value
                    // would only add an assert.
                    continue;
                }
                EXPECT_EQ(after.GetValue(), before.GetValue()) << json << " written as " << written << ", as " << property;
            }
        }
    }

    TEST_F(MaterialPropertyValueSourceDataTest, StoreWritesTheResolvedValueOrTheLastCandidate)
    {
        // Unresolved with int and float candidates: the float's type id sorts last.
        const Unresolved number = Read("3");
        EXPECT_EQ(Store(number), "3.0");

        Unresolved resolved = Read("3");
        resolved.Resolve(*m_layout, VQ::Name("i"));
        // The same text as above, but resolving as an Int fixes the alternative, so it is written
        // without a fraction.
        EXPECT_EQ(Store(resolved), "3");

        // Written without defaults, a default sampler state is an empty object, and must read back as itself.
        Unresolved sampler;
        sampler.SetValue(MaterialPropertyValue(VQ::RHI::SamplerState()));
        const std::string written = Store(sampler, nullptr, false);
        EXPECT_EQ(written, "{}");
        const Unresolved readBack = Read(written.c_str());
        ASSERT_TRUE(readBack.Resolve(*m_layout, VQ::Name("s")));
        EXPECT_EQ(readBack.GetValue(), sampler.GetValue());

        Unresolved image;
        image.SetValue(MaterialPropertyValue(VQ::Data::Asset<ImageAsset>(VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0),
            VQ::VqTypeInfo<StreamingImageAsset>::Uuid())));
        std::vector<std::string> messages;
        Store(image, &messages);
        ASSERT_FALSE(messages.empty());
        // An image asset has no JSON form, so being resolved does not help: the store ends as
        // partial.
        EXPECT_EQ(messages.back(), "Partially stored property value.");
    }
} // namespace
