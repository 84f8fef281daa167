/*
 * Checks the queries that classify a type id as vector, set, map, pair, tuple or outcome, and the
 * search for an attribute across edit and serialize data. The fixture holds a recording trace and
 * an application stub; tests first fill the stub's serialize context, then call free functions
 * that take no context of their own. Type tests compare the answers for real specializations, bare
 * template ids and hand-made infos. The attribute test reflects one struct in both contexts and
 * narrows the lookup's arguments to see which place answers next. One test does without the
 * fixture to pin the answers given when there is no application.
 */
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include "Common/RecordingTrace.h"
#include "Common/ReflectionApplicationStub.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
    using VQ::Uuid;
    using VQ::VqTypeInfo;
    using namespace VQ::Utils;

    Uuid Id(const char* text) { return Uuid::CreateString(text); }

    const Uuid VectorTemplate = Id("{2BADE35A-6F1B-4698-B2BC-3373D010020C}");
    const Uuid TupleTemplate = Id("{F98DF943-F870-4FE2-B6A9-3E8BC5861782}");
    const Uuid OutcomeTemplate = Id("{DF6803FE-1C95-4DB8-8C08-6CDA5353ACD7}");

    //! An info under a chosen generic id with chosen arguments; this framework reflects no outcome specializations itself.
    class FakeGenericInfo : public VQ::GenericClassInfo
    {
    public:
        // The length of the id list is what GetNumTemplatedArguments reports, so a test makes a
        // malformed info simply by passing one id instead of two.
        FakeGenericInfo(Uuid specialized, Uuid generic, std::vector<Uuid> arguments)
            : m_specialized(specialized), m_generic(generic), m_arguments(std::move(arguments))
        {
        }
        // With no class data behind it, this info can be judged by its ids and arguments alone.
        VQ::Serialize::ClassData* GetClassData() override { return nullptr; }
        std::size_t GetNumTemplatedArguments() override { return m_arguments.size(); }
        // The index is not range checked: element has to be below GetNumTemplatedArguments().
        Uuid GetTemplatedTypeId(std::size_t element) override { return m_arguments[element]; }
        Uuid GetSpecializedTypeId() const override { return m_specialized; }
        Uuid GetGenericTypeId() const override { return m_generic; }
        // Registers this object under its specialized id and passes nothing under the generic one,
        // which is why a query on the bare OutcomeTemplate finds no info.
        void Reflect(VQ::SerializeContext* context) override { context->RegisterGenericClassInfo(m_specialized, this, {}); }
        Uuid GetLegacySpecializedTypeId() const override { return m_specialized; }

    private:
        Uuid m_specialized;
        Uuid m_generic;
        std::vector<Uuid> m_arguments;
    };

    class ReflectionQueries : public ::testing::Test
    {
    protected:
        // Has the generic info of T register itself in the stub's context and returns the type id
        // of T, so a test can reflect a type and keep its id in one step. T must be a type that
        // has a generic info, since the pointer is used unchecked.
        template<class T>
        Uuid Reflect()
        {
            VQ::SerializeGenericTypeInfo<T>::GetGenericInfo()->Reflect(&m_application.Serialize());
            return VqTypeInfo<T>::Uuid();
        }

        // Declared before m_application, so it is constructed first and destroyed last and covers
        // the stub's whole life.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
    };

    // Puts the same questions to every row, so a type that answered to two kinds at once would
    // fail as surely as one that answered to none.
    TEST_F(ReflectionQueries, ContainerKindsFollowTheGenericTypeId)
    {
        const Uuid vector = Reflect<VQStd::vector<int>>();
        const Uuid set = Reflect<VQStd::unordered_set<int>>();
        const Uuid map = Reflect<VQStd::map<int, float>>();
        const Uuid pair = Reflect<VQStd::pair<int, float>>();
        const Uuid tuple = Reflect<std::tuple<int, float, bool>>();

        // Holds the expected answers. There is no flag for IsContainerType because that one is
        // derived from vector, set and map.
        struct Case
        {
            const char* name;
            Uuid type;
            bool vector, set, map, pair, tuple, generic;
        };
        // The two template rows differ on purpose: the bare vector template id counts as a vector
        // and as generic, while the bare tuple template id counts as neither a tuple nor generic.
        const Case cases[] = {
            { "vector<int>", vector, true, false, false, false, false, false },
            { "unordered_set<int>", set, false, true, false, false, false, false },
            { "map<int, float>", map, false, false, true, false, false, false },
            { "pair<int, float>", pair, false, false, false, true, false, false },
            { "tuple<int, float, bool>", tuple, false, false, false, false, true, false },
            { "vector template", VectorTemplate, true, false, false, false, false, true },
            { "tuple template", TupleTemplate, false, false, false, false, false, false },
            { "int", VqTypeInfo<int>::Uuid(), false, false, false, false, false, false },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(IsVectorContainerType(c.type), c.vector) << c.name;
            EXPECT_EQ(IsSetContainerType(c.type), c.set) << c.name;
            EXPECT_EQ(IsMapContainerType(c.type), c.map) << c.name;
            // Pairs and tuples are not containers here: for pair<int, float> the expectation is
            // false || false || false, although IsPairContainerType is true for it.
            EXPECT_EQ(IsContainerType(c.type), c.vector || c.set || c.map) << c.name;
            EXPECT_EQ(IsPairContainerType(c.type), c.pair) << c.name;
            EXPECT_EQ(IsTupleContainerType(c.type), c.tuple) << c.name;
            EXPECT_EQ(IsGenericContainerType(c.type), c.generic) << c.name;
            EXPECT_FALSE(IsOutcomeType(c.type)) << c.name;
        }

        EXPECT_EQ(GetGenericContainerType(vector), VectorTemplate);
        // The void type id is the "no template" answer for a type that is not a specialization.
        EXPECT_EQ(GetGenericContainerType(VqTypeInfo<int>::Uuid()), VqTypeInfo<void>::Uuid());
        // The order matters: contained types come in the order of the template arguments, key
        // before value.
        EXPECT_EQ(GetContainedTypes(map), (VQStd::vector<Uuid>{ VqTypeInfo<int>::Uuid(), VqTypeInfo<float>::Uuid() }));
        EXPECT_TRUE(GetContainedTypes(VqTypeInfo<int>::Uuid()).empty());
    }

    // Compares a well-formed outcome info with one that has a single argument, both under the same
    // generic id.
    TEST_F(ReflectionQueries, OutcomesNeedAnInfoWithTwoArguments)
    {
        const Uuid outcome = Id("{6A1E0000-0000-4000-8000-000000000001}");
        const Uuid malformed = Id("{6A1E0000-0000-4000-8000-000000000002}");
        FakeGenericInfo good(outcome, OutcomeTemplate, { VqTypeInfo<int>::Uuid(), VqTypeInfo<bool>::Uuid() });
        FakeGenericInfo bad(malformed, OutcomeTemplate, { VqTypeInfo<int>::Uuid() });
        good.Reflect(&m_application.Serialize());
        bad.Reflect(&m_application.Serialize());

        EXPECT_TRUE(IsOutcomeType(outcome));
        EXPECT_FALSE(IsOutcomeType(OutcomeTemplate)) << "the template id has no info";
        EXPECT_EQ(GetOutcomeTypes(outcome), (VQStd::pair<Uuid, Uuid>(VqTypeInfo<int>::Uuid(), VqTypeInfo<bool>::Uuid())));
        const Uuid voidId = VqTypeInfo<void>::Uuid();
        // A type that is no outcome gives a pair of void ids, so a caller can't tell it from an
        // outcome of void and void by this result alone.
        EXPECT_EQ(GetOutcomeTypes(VqTypeInfo<int>::Uuid()), (VQStd::pair<Uuid, Uuid>(voidId, voidId)));
        // The single int argument is not passed on as half an answer: both ids are void and the
        // mistake is reported by an assert.
        EXPECT_EQ(GetOutcomeTypes(malformed), (VQStd::pair<Uuid, Uuid>(voidId, voidId)));
        EXPECT_TRUE(m_trace.HasAssert("Outcome template arguments must be 2, even if void, void"));
    }

    // A plain TEST, so no application stub exists. The same VectorTemplate answers true to both
    // questions in the fixture's test above; here the answers fall back to false and the void id.
    TEST(ReflectionQueriesWithoutApplication, EveryQueryIsFalse)
    {
        EXPECT_FALSE(IsVectorContainerType(VectorTemplate));
        EXPECT_FALSE(IsGenericContainerType(VectorTemplate));
        EXPECT_EQ(GetGenericContainerType(VectorTemplate), VqTypeInfo<void>::Uuid());
    }

    struct Lamp
    {
        VQ_TYPE_INFO(Lamp, "{6A1E0000-0000-4000-8000-000000000010}")
        int m_brightness = 0;
    };

    TEST_F(ReflectionQueries, AttributesAreFoundInEditorThenSerializeOrder)
    {
        VQ::SerializeContext& serialize = m_application.Serialize();
        // The id named shared is attached in four places with a different value in each, so the
        // value found tells which place answered: 0 editor field, 1 serialized field, 2 class, 5
        // editor class element.
        const VQ::AttributeId shared(0x100), classOnly(0x200), editorClassOnly(0x300), missing(0x400);
        // An attribute goes to whatever the builder described last: the two before Field belong to
        // the class, the one after it to the brightness field.
        serialize.Class<Lamp>()
            ->Attribute(shared, 2)
            ->Attribute(classOnly, 3)
            ->Field("brightness", &Lamp::m_brightness)
            ->Attribute(shared, 1);
        VQ::EditContext* edit = serialize.CreateEditContext();
        edit->Class<Lamp>("Lamp", "")
            ->ClassElement(0xF44F1A1D, "")
            ->Attribute(editorClassOnly, 4)
            ->Attribute(shared, 5)
            ->DataElement(0, &Lamp::m_brightness, "Brightness", "")
            ->Attribute(shared, 0);

        const VQ::Serialize::ClassData* classData = serialize.FindClassData(VqTypeInfo<Lamp>::Uuid());
        ASSERT_NE(classData, nullptr);
        const VQ::Serialize::ClassElement* element = &classData->m_elements[0];
        // Turns a found attribute into a comparable number. No attribute and an attribute of
        // another type both give -1, a value that none of the attached attributes has.
        auto valueOf = [](VQ::Attribute* attribute)
        {
            auto* data = attribute ? VQ::RttiCast<VQ::AttributeData<int>>(attribute) : nullptr;
            return data ? data->Get(nullptr) : -1;
        };
        EXPECT_EQ(valueOf(FindEditOrSerializeContextAttribute(shared, classData, element)), 0) << "the editor element comes first";
        // The explicit form passes the editor class data but null for the editor element. The
        // answer is 1 and not 5, so the serialized field is asked before the editor's class
        // element.
        EXPECT_EQ(valueOf(FindEditOrSerializeContextAttribute(shared, classData, element, classData->m_editData, nullptr)), 1)
            << "then the class element";
        EXPECT_EQ(valueOf(FindEditOrSerializeContextAttribute(shared, classData, nullptr, nullptr, nullptr)), 2) << "then the class";
        EXPECT_EQ(valueOf(FindEditOrSerializeContextAttribute(classOnly, classData, element)), 3);
        EXPECT_EQ(valueOf(FindEditOrSerializeContextAttribute(editorClassOnly, classData, element)), 4) << "last the editor data element";
        EXPECT_EQ(FindEditOrSerializeContextAttribute(missing, classData, element), nullptr);
        // Null class data and a null element are accepted and simply find nothing.
        EXPECT_EQ(FindEditOrSerializeContextAttribute(shared, nullptr, nullptr), nullptr);
        // The members' own FindAttribute stays on its level: the element gives 1 although the
        // editor's 0 would win in the combined search, and the class gives 2.
        EXPECT_EQ(valueOf(element->FindAttribute(shared)), 1);
        EXPECT_EQ(valueOf(classData->FindAttribute(shared)), 2);
    }
} // namespace
