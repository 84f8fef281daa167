/*
 * JSON arrays and objects are loaded into a stack of shared layers, and the tests check the order
 * of the names, the messages reported and the outcome code. The fixture registers a serializer for
 * the stack and one for the shared pointers it holds, and reflects the layer class so that entry
 * values reach its field. Array elements are named by their index, while object members keep their
 * own name and may ask for a place with "$stack_before" or "$stack_after". Loading adds to what a
 * stack already holds, so repeated loads build up layers. The last test uses the stack directly,
 * without JSON.
 */
#include <VqCore/Settings/ConfigurableStackReflection.h>

#include <VqCore/RTTI/ContainerTypeInfo.h>
#include <VqCore/Serialization/Json/SmartPointerSerializer.h>
#include <Serialization/Json/JsonTestTypes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace VQ::JsonSerializationResult;
    // Smallest entry type that still exercises loading: one reflected number, with a default of 0
    // that differs from the values the tests load, so an entry whose value was passed over stands
    // out.
    struct Layer
    {
        VQ_RTTI(Layer, "{2B7F6C1E-3D44-4A3B-9E21-5C8A0F7D1B01}")
        virtual ~Layer() = default;
        int m_value = 0;
    };
    using LayerStack = VQ::ConfigurableStack<Layer>;

    class ConfigurableStackTest : public JsonTestTypes::JsonContextFixture<VQ::JsonDeserializerSettings>
    {
    protected:
        // The stack holds its entries as shared_ptr<Layer>, so one load needs all of this: the
        // stack serializer for the outer value, the smart pointer serializer for each entry, and
        // the reflected class for the "Value" field.
        void SetUp() override
        {
            JsonContextFixture::SetUp();
            m_registration.Serializer<VQ::JsonConfigurableStackSerializer>()->HandlesTypeId(LayerStack::TYPEINFO_TemplateUuid());
            m_context.Class<Layer>()->Field("Value", &Layer::m_value);
            VQ::SerializeGenericTypeInfo<LayerStack>::GetGenericInfo()->Reflect(&m_context);
            m_registration.Serializer<VQ::JsonSmartPointerSerializer>()->HandlesTypeId(SharedPointerTemplate());
        }
        // Names the same two pairs of serializer and type id as SetUp, but after the base class
        // has run its own teardown.
        void TearDown() override
        {
            JsonContextFixture::TearDown();
            m_registration.Serializer<VQ::JsonConfigurableStackSerializer>()->HandlesTypeId(LayerStack::TYPEINFO_TemplateUuid());
            m_registration.Serializer<VQ::JsonSmartPointerSerializer>()->HandlesTypeId(SharedPointerTemplate());
        }

        // Loads into the stack as it stands, without clearing it first. A text that is not valid
        // JSON marks the test as failed but does not stop it, because EXPECT is used and not
        // ASSERT.
        ResultCode Load(LayerStack& stack, const char* json)
        {
            rapidjson::Document document;
            document.Parse(json);
            EXPECT_FALSE(document.HasParseError()) << json;
            return VQ::JsonSerialization::Load(&stack, VQ::VqTypeInfo<LayerStack>::Uuid(), document, m_settings);
        }
        static std::vector<std::string> Names(const LayerStack& stack)
        {
            std::vector<std::string> names;
            for (const auto& [name, layer] : stack)
            {
                names.emplace_back(name.c_str());
            }
            return names;
        }

        // The id belongs to the shared_ptr template as a whole and not to shared_ptr<Layer>,
        // matching the stack serializer, which is also registered by its template id.
        static VQ::Uuid SharedPointerTemplate() { return VQ::Internal::ContainerTemplateId(VQ::Internal::ContainerTemplate::SharedPtr); }
    };

    TEST_F(ConfigurableStackTest, OrdersEntriesByArrayPositionAndOrderingKeys)
    {
        struct Case
        {
            const char* m_json;
            std::vector<std::string> m_names;
            const char* m_report;
        };
        // Members without an ordering key are placed first, which is why y can name an x that
        // comes later in the object. The ordered ones follow in input order, each right next to
        // its target: with b and then c both after a, the result is a, b and then a, c, b. An
        // ordered member cannot name one that is still to be placed, so b after c is skipped when
        // c itself comes later. With both keys present, "$stack_before" decides.
        const Case cases[] = {
            { R"([{"$type":"Layer","Value":1},{"$type":"Layer","Value":2}])", { "0", "1" }, "Loaded configurable stack from array." },
            { "[]", {}, "Loaded configurable stack from array." },
            { R"({"x":{"Value":1},"y":{"$stack_before":"x"}})", { "y", "x" }, "" },
            { R"({"y":{"$stack_before":"x"},"x":{"Value":1}})", { "y", "x" }, "" },
            { R"({"a":{},"b":{"$stack_after":"a"},"c":{"$stack_after":"a"}})", { "a", "c", "b" }, "" },
            { R"({"a":{},"b":{"$stack_before":"a"},"c":{"$stack_before":"a"}})", { "b", "c", "a" }, "" },
            { R"({"b":{"$stack_after":"c"},"c":{"$stack_after":"a"},"a":{}})", { "a", "c" },
              "/b: Skipped value for the Configurable Stack because the target 'c' couldn't be found." },
            { R"({"a":{},"z":{"$stack_before":"a","$stack_after":"a"}})", { "z", "a" }, "" },
            { R"({"a":{},"b":{"$stack_after":5}})", { "a" }, "/b: Skipped value for the Configurable Stack because the target wasn't a string." },
            { R"({"a":{},"b":{"$stack_after":"missing"}})", { "a" }, "the target 'missing' couldn't be found." },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_json);
            // Messages from the case before would otherwise satisfy the check at the end of the
            // loop.
            m_reports.clear();
            LayerStack stack;
            Load(stack, c.m_json);
            EXPECT_EQ(Names(stack), c.m_names);
            EXPECT_TRUE(Reported(c.m_report));
        }
    }

    TEST_F(ConfigurableStackTest, EntriesAreLoadedThroughTheirTypeAndLaterLayersAddToEarlierOnes)
    {
        // The array load creates an entry named "0" with value 4. The object load then finds it by
        // that name and puts front before it, while back has no ordering key and goes to the end.
        LayerStack stack;
        Load(stack, R"([{"$type":"Layer","Value":4}])");
        Load(stack, R"({"front":{"$stack_before":"0","Value":7},"back":{"$type":"Layer","Value":9}})");
        ASSERT_EQ(Names(stack), (std::vector<std::string>{ "front", "0", "back" }));
        std::vector<int> values;
        for (const auto& [name, layer] : stack)
        {
            // The pointer is read on the next line, so a missing layer has to end the test here.
            ASSERT_NE(layer, nullptr) << name.c_str();
            values.push_back(layer->m_value);
        }
        EXPECT_EQ(values, (std::vector<int>{ 7, 4, 9 })) << "the ordering key is part of the entry's value and is passed over by its class";
    }

    TEST_F(ConfigurableStackTest, RefusesValuesThatAreNeitherArraysNorObjectsAndIsNeverWritten)
    {
        // JSON null is refused like the scalar values; it does not count as an empty stack. The
        // stack must also stay untouched, not just the outcome be right.
        for (const char* json : { R"("text")", "5", "true", "null" })
        {
            SCOPED_TRACE(json);
            m_reports.clear();
            LayerStack stack;
            EXPECT_EQ(Load(stack, json).GetOutcome(), Outcomes::Unsupported);
            EXPECT_TRUE(stack.empty());
            EXPECT_TRUE(Reported("Unsupported type. Configurable stack values can only be read from arrays or objects."));
        }

        // The serializer is called directly, which takes a store context built from its own
        // settings, since the fixture's settings are for reading. Storing is refused for an empty
        // stack as well.
        VQ::JsonConfigurableStackSerializer serializer;
        rapidjson::Document document;
        VQ::JsonSerializerSettings storeSettings;
        storeSettings.m_serializeContext = &m_context;
        storeSettings.m_registrationContext = &m_registration;
        VQ::JsonSerializerContext storeContext(storeSettings, document.GetAllocator());
        LayerStack stack;
        EXPECT_EQ(serializer.Store(document, &stack, nullptr, VQ::VqTypeInfo<LayerStack>::Uuid(), storeContext).GetResultCode().GetOutcome(),
                  Outcomes::Unsupported);
    }

    TEST(ConfigurableStack, InsertsNextToTheFirstEntryOfAName)
    {
        // The name "a" is in the stack twice and the first one is the anchor. The stack goes from
        // a, b, a to a, after, b, a and then to a, after, before, b, a. The insertion next to "A"
        // finds no anchor, returns null and adds nothing.
        LayerStack stack;
        stack.AddEntry("a");
        stack.AddEntry("b");
        stack.AddEntry("a");
        EXPECT_NE(stack.InsertEntry("after", "a", VQ::ConfigurableStackInterface::InsertPosition::After), nullptr);
        EXPECT_NE(stack.InsertEntry("before", "b", VQ::ConfigurableStackInterface::InsertPosition::Before), nullptr);
        EXPECT_EQ(stack.InsertEntry("none", "A", VQ::ConfigurableStackInterface::InsertPosition::Before), nullptr) << "names compare byte for byte";
        std::vector<std::string> names;
        for (const auto& node : stack)
        {
            names.emplace_back(node.first.c_str());
        }
        EXPECT_EQ(names, (std::vector<std::string>{ "a", "after", "before", "b", "a" }));
        EXPECT_EQ(stack.GetEntryType(), VQ::VqTypeInfo<VQStd::shared_ptr<Layer>>::Uuid());
    }
} // namespace
