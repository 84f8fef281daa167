/*
 * Loads and stores small structs that hold vectors, a pair, a vector of bool and a fixed-capacity
 * vector, and compares values, JSON text, outcomes and reports. The fixture owns a serialize
 * context and a registration context, and points both the load and the store settings at them. Its
 * Load and Store wrappers clear the recorded reports before running, so a check of the reports
 * speaks of the latest call. Most structs are registered by the test that needs them; the first
 * one is registered in the set-up.
 */
#include <VqCore/Serialization/Json/JsonDeserializer.h>
#include <VqCore/Serialization/Json/JsonSerializer.h>
#include <VqCore/Serialization/Json/JsonSystemComponent.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <Tests/Common/RecordingTrace.h>
#include "Serialization/Json/JsonTestTypes.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BasicContainerTests
{
    using namespace VQ::JsonSerializationResult;

    // Holds a growable container and a pair, so one document can show that each is loaded or left
    // out independently of the other.
    struct Shelf
    {
        VQ_TYPE_INFO(Shelf, "{6B1F3C2A-8D4E-4F5A-9B6C-7D8E9FA0B1C2}")
        VQStd::vector<int> m_books;
        // Zeros are the default of the pair, which is why an untouched span is missing from the
        // stored text unless defaults are kept.
        std::pair<int, int> m_span{ 0, 0 };
    };

    class JsonBasicContainerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Fills the registration context with the JSON serializers. The load and store
            // settings below refer to it by pointer.
            VQ::JsonSystemComponent::Reflect(&m_registration);
            m_context.Class<Shelf>()->Field("books", &Shelf::m_books)->Field("span", &Shelf::m_span);
            m_load.m_serializeContext = &m_context;
            m_load.m_registrationContext = &m_registration;
            // Records the report as path, colon and message, the form the tests look for, and
            // returns the code unchanged so that listening doesn't alter the outcome.
            m_load.m_issueCallback = [this](VQStd::string_view message, ResultCode code, VQStd::string_view path)
            {
                m_reports.push_back(std::string(path) + ": " + std::string(message));
                return code;
            };
            m_store.m_serializeContext = &m_context;
            m_store.m_registrationContext = &m_registration;
            // Loads and stores report into the same list.
            m_store.m_issueCallback = m_load.m_issueCallback;
        }
        void TearDown() override
        {
            // Running the same reflection with removal switched on takes out what the set-up
            // registered, before the registration context is destroyed.
            m_registration.EnableRemoveReflection();
            VQ::JsonSystemComponent::Reflect(&m_registration);
        }

        // Parses the text and loads it into an existing object. What the object held before
        // matters: containers are added to unless clear is set.
        template<class T>
        ResultCode Load(T& shelf, const char* json, bool clear = false)
        {
            m_reports.clear();
            m_document.Parse(json);
            // Set on every call, so that a load asking for clearing doesn't affect the next one.
            m_load.m_clearContainers = clear;
            VQ::JsonDeserializerContext context(m_load);
            return VQ::JsonDeserializer::Load(&shelf, VQ::VqTypeInfo<T>::Uuid(), m_document, false,
                                              VQ::JsonDeserializer::UseTypeDeserializer::Yes, context);
        }

        // Stores the object and returns compact JSON text. No default object is passed, and values
        // at their type's default are still left out unless keepDefaults is set.
        template<class T>
        std::string Store(const T& shelf, bool keepDefaults = false)
        {
            m_reports.clear();
            m_store.m_keepDefaults = keepDefaults;
            rapidjson::Document output;
            VQ::JsonSerializerContext context(m_store, output.GetAllocator());
            VQ::JsonSerializer::Store(output, &shelf, nullptr, VQ::VqTypeInfo<T>::Uuid(), VQ::JsonSerializer::UseTypeSerializer::Yes, context);
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            output.Accept(writer);
            return buffer.GetString();
        }

        bool Reported(const std::string& text) const { return JsonTestTypes::Contains(m_reports, text); }

        // Declared first, so it exists before the contexts are built and is destroyed after them,
        // recording throughout.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context{ true, false };
        VQ::JsonRegistrationContext m_registration;
        VQ::JsonDeserializerSettings m_load;
        VQ::JsonSerializerSettings m_store;
        rapidjson::Document m_document;
        std::vector<std::string> m_reports;
    };

    // Covers appending, clearing first, skipping an unusable entry, an empty array and a value
    // that is no array.
    TEST_F(JsonBasicContainerTest, ArraysAppendOrReplaceTheElements)
    {
        Shelf shelf;
        shelf.m_books = { 7, 8 };
        // Without clearing, the loaded 1 goes behind the 7 and 8 already there.
        Load(shelf, R"({"books":[1]})");
        EXPECT_EQ((VQStd::vector<int>{ 7, 8, 1 }), shelf.m_books);

        // With clearing, the three elements are removed and 1 is left alone. The report comes both
        // before and after the clearing.
        Load(shelf, R"({"books":[1]})", true);
        EXPECT_EQ((VQStd::vector<int>{ 1 }), shelf.m_books);
        EXPECT_TRUE(Reported("/books: Clearing basic container."));
        EXPECT_TRUE(Reported("/books: Cleared basic container."));

        // Text that is no number is dropped; the rest still loads.
        shelf.m_books.clear();
        Load(shelf, R"({"books":["a",2]})");
        EXPECT_EQ((VQStd::vector<int>{ 2 }), shelf.m_books);
        EXPECT_TRUE(Reported("/books/0: Unable to read integer value from provided string."));
        EXPECT_TRUE(Reported("/books: Partially read data for basic container."));

        Load(shelf, R"({"books":[]})");
        EXPECT_TRUE(Reported("No values provided for basic container."));
        // A plain number is refused rather than taken as an array of one element.
        EXPECT_EQ(Outcomes::Unsupported, Load(shelf, R"({"books":5})").GetOutcome());
        EXPECT_TRUE(Reported("Unsupported type. Basic containers can only be read from an array."));
    }

    TEST_F(JsonBasicContainerTest, EveryElementIsWrittenAndEmptyContainersOnlyWithDefaultsKept)
    {
        Shelf shelf;
        shelf.m_books = { 0, 5, 0 };
        // A zero element becomes an empty object instead of vanishing, since dropping it would
        // move the 5 from position 1 to 0. The span is a member at its default and can be left out
        // entirely.
        EXPECT_EQ(R"({"books":[{},5,{}]})", Store(shelf));
        EXPECT_EQ(R"({"books":[0,5,0],"span":[0,0]})", Store(shelf, true));

        shelf.m_books.clear();
        // With nothing in the vector and the span at zero, no member is left to write.
        EXPECT_EQ("{}", Store(shelf));
        EXPECT_TRUE(Reported("No values written because the basic container was empty."));
        EXPECT_EQ(R"({"books":[],"span":[0,0]})", Store(shelf, true));
        EXPECT_TRUE(Reported("Empty array written because the provided basic container is empty."));
    }

    TEST_F(JsonBasicContainerTest, PairsAreArraysOfTheirMembers)
    {
        Shelf shelf;
        Load(shelf, R"({"span":[4,5]})");
        EXPECT_EQ(std::make_pair(4, 5), shelf.m_span);

        // An entry the member cannot take is passed over for the next one.
        shelf.m_span = { 0, 0 };
        // The text fails for the first member, which then takes the 3. No entry is left for the
        // second member, so it keeps its 0 and the pair ends as 3 and 0.
        Load(shelf, R"({"span":["x",3]})");
        EXPECT_EQ(std::make_pair(3, 0), shelf.m_span);
        EXPECT_TRUE(Reported("/span: Partially read data for VQStd::pair or VQStd::tuple."));
        // A pair needs two entries, so an array of one is refused as Unsupported.
        EXPECT_EQ(Outcomes::Unsupported, Load(shelf, R"({"span":[1]})").GetOutcome());
        EXPECT_TRUE(Reported("Not enough entries in array to load an VQStd::pair or VQStd::tuple from."));

        shelf.m_span = { 0, 5 };
        // The empty object holds the place of the first member, so the 5 still reads back as the
        // second. With both members at zero the whole pair is dropped instead.
        EXPECT_EQ(R"({"span":[{},5]})", Store(shelf));
        shelf.m_span = { 0, 0 };
        EXPECT_EQ("{}", Store(shelf));
        EXPECT_EQ(R"({"books":[],"span":[0,0]})", Store(shelf, true));
    }

    struct Panel
    {
        VQ_TYPE_INFO(Panel, "{6B1F3C2A-8D4E-4F5A-9B6C-7D8E9FA0B1C3}")
        VQStd::vector<bool> m_switches;
    };

    TEST_F(JsonBasicContainerTest, AVectorOfBoolIsAnArrayOfBooleans)
    {
        // Registered here because no other test uses this struct.
        m_context.Class<Panel>()->Field("switches", &Panel::m_switches);
        Panel panel;
        panel.m_switches = { true, false, true };
        // An element equal to its type's default is written as an empty object, as for any basic container.
        const std::string stored = Store(panel);
        EXPECT_EQ(R"({"switches":[true,{},true]})", stored);
        EXPECT_EQ(R"({"switches":[true,false,true]})", Store(panel, true));

        Panel loaded;
        // Longer than the three stored values, so elements left behind by a failed clearing would
        // show in the comparison.
        loaded.m_switches = { false, false, false, false };
        // The empty object in the stored text must read back as false, which makes the round trip
        // complete.
        Load(loaded, stored.c_str(), true);
        EXPECT_EQ(loaded.m_switches, panel.m_switches);
        Load(loaded, R"({"switches":[true,true,false]})", true);
        EXPECT_EQ(loaded.m_switches, (VQStd::vector<bool>{ true, true, false }));
        Load(loaded, R"({"switches":[false]})");
        EXPECT_EQ(loaded.m_switches, (VQStd::vector<bool>{ true, true, false, false })) << "appended without clearing";
    }

    // Has room for two slots, so a third entry has nowhere to go.
    struct Rack
    {
        VQ_TYPE_INFO(Rack, "{6B1F3C2A-8D4E-4F5A-9B6C-7D8E9FA0B1C4}")
        VQStd::fixed_vector<int, 2> m_slots;
    };

    //! A fixed vector keeps what fits; entries beyond its capacity are lost, and the load says so: the object it is a
    //! field of reads as partly loaded, whatever else of it loaded.
    TEST_F(JsonBasicContainerTest, EntriesBeyondAFixedVectorsCapacityMakeThePartialLoadAFailure)
    {
        struct Case
        {
            const char* m_json;
            // Put into the slots before the load, taking up capacity; at most two values fit.
            std::vector<int> m_before;
            std::vector<int> m_after;
            Outcomes m_outcome;
            Processing m_processing;
            const char* m_report;
        };
        // Two entries fit. Of three, the first two are kept and the load is partial. With the
        // slots full beforehand nothing is added: the codes are the same as for the partial load,
        // but the report says that no data could be read.
        const Case cases[] = {
            { R"({"slots":[1,2]})", {}, { 1, 2 }, Outcomes::Success, Processing::Completed, "/slots: Successfully read basic container." },
            { R"({"slots":[1,2,3]})", {}, { 1, 2 }, Outcomes::Unavailable, Processing::PartialAlter,
                "/slots: Partially read data for basic container." },
            { R"({"slots":[3]})", { 1, 2 }, { 1, 2 }, Outcomes::Unavailable, Processing::PartialAlter,
                "/slots: Unable to read data for basic container." },
        };
        m_context.Class<Rack>()->Field("slots", &Rack::m_slots);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_json);
            Rack rack;
            for (int slot : c.m_before)
            {
                rack.m_slots.push_back(slot);
            }
            // Loaded without clearing, so what was put in beforehand still counts against the
            // capacity.
            const ResultCode code = Load(rack, c.m_json);
            EXPECT_EQ(std::vector<int>(rack.m_slots.begin(), rack.m_slots.end()), c.m_after);
            EXPECT_EQ(code.GetOutcome(), c.m_outcome);
            EXPECT_EQ(code.GetProcessing(), c.m_processing);
            EXPECT_TRUE(Reported(c.m_report));
            // The message about the full container is expected exactly when an entry was lost, and
            // must be absent for the load that fits.
            EXPECT_EQ(Reported("Unable to load more entries in basic container because it's full."), c.m_outcome != Outcomes::Success);
            // The overflow has to be noticed by the loader itself, before the vector is pushed
            // past its capacity and asserts.
            EXPECT_TRUE(m_trace.Asserts().empty());
        }
    }
} // namespace BasicContainerTests
