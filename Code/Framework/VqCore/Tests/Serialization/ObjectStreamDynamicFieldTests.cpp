#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataOverlayTarget.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Common/ReflectionApplicationStub.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
    using VQ::DataStream;
    using VQ::DynamicSerializableField;
    using VQ::SerializeContext;
    using VQ::Uuid;

    struct Payload
    {
        VQ_TYPE_INFO(Payload, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A01}")
        int m_number = 0;
        float m_scale = 0.0f;
    };
    struct NoFactory
    {
        VQ_TYPE_INFO(NoFactory, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A02}")
        int m_number = 0;
    };
    struct FieldHolder
    {
        VQ_TYPE_INFO(FieldHolder, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A03}")
        int m_before = 0;
        DynamicSerializableField m_field;
    };

    class DynamicFieldTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_context.Class<Payload>()->Field("number", &Payload::m_number)->Field("scale", &Payload::m_scale);
            m_context.Class<NoFactory>(nullptr)->Field("number", &NoFactory::m_number);
            m_context.Class<FieldHolder>()->Field("before", &FieldHolder::m_before)->Field("field", &FieldHolder::m_field);
        }

        VqTest::RecordingTrace m_trace;
        SerializeContext m_context{ true, false };
    };

    TEST_F(DynamicFieldTest, ValidityCloneDestroyAndCompare)
    {
        DynamicSerializableField empty;
        EXPECT_FALSE(empty.IsValid());
        DynamicSerializableField untyped;
        int value = 1;
        untyped.m_data = &value;
        EXPECT_FALSE(untyped.IsValid());
        EXPECT_EQ(untyped.CloneData(&m_context), nullptr);

        DynamicSerializableField field;
        auto* payload = new Payload{ 5, 0.5f };
        field.Set(payload);
        auto* clone = static_cast<Payload*>(field.CloneData(&m_context));
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, payload);
        EXPECT_EQ(clone->m_number, 5);

        DynamicSerializableField other;
        other.Set(clone);
        EXPECT_TRUE(field.IsEqualTo(other, &m_context)); // no value serializer: compared through binary streams
        clone->m_number = 6;
        EXPECT_FALSE(field.IsEqualTo(other, &m_context));
        EXPECT_TRUE(empty.IsEqualTo(DynamicSerializableField(), &m_context));
        EXPECT_FALSE(empty.IsEqualTo(other, &m_context));

        DynamicSerializableField ints;
        int a = 3;
        int b = 3;
        ints.Set(&a);
        DynamicSerializableField ints2;
        ints2.Set(&b);
        EXPECT_TRUE(ints.IsEqualTo(ints2, &m_context));

        other.DestroyData(&m_context);
        EXPECT_FALSE(other.IsValid());
        field.DestroyData(&m_context);
        EXPECT_EQ(field.m_data, nullptr);
        EXPECT_TRUE(field.m_typeId.IsNull());
    }

    TEST_F(DynamicFieldTest, FieldWithDataButNoTypeComparesAsEmpty)
    {
        // Without a type nothing can be done with the data, so the field counts as empty in every
        // comparison, from either side.
        int value = 1;
        DynamicSerializableField untyped;
        untyped.m_data = &value;
        const DynamicSerializableField empty;
        DynamicSerializableField typed;
        int other = 1;
        typed.Set(&other);

        EXPECT_TRUE(untyped.IsEqualTo(empty, &m_context));
        EXPECT_TRUE(empty.IsEqualTo(untyped, &m_context));
        EXPECT_TRUE(untyped.IsEqualTo(untyped, &m_context));
        EXPECT_FALSE(untyped.IsEqualTo(typed, &m_context));
        EXPECT_FALSE(typed.IsEqualTo(untyped, &m_context));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(DynamicFieldTest, CopyFromItselfOrFromAFieldInsideItsOwnObjectKeepsTheValue)
    {
        // The source is read before this field's object is destroyed: it may be this very field, or a
        // field of the object this one holds.
        DynamicSerializableField self;
        self.Set(new Payload{ 5, 0.5f });
        self.CopyDataFrom(self, &m_context);
        ASSERT_TRUE(self.IsValid());
        EXPECT_EQ(static_cast<Payload*>(self.m_data)->m_number, 5);
        self.DestroyData(&m_context);

        DynamicSerializableField outer;
        auto* holder = new FieldHolder;
        auto* inner = new Payload{ 7, 0.25f };
        holder->m_field.Set(inner);
        outer.Set(holder);
        outer.CopyDataFrom(holder->m_field, &m_context);
        ASSERT_TRUE(outer.IsValid());
        EXPECT_EQ(outer.m_typeId, VQ::VqTypeInfo<Payload>::Uuid());
        EXPECT_NE(outer.m_data, inner);
        EXPECT_EQ(static_cast<Payload*>(outer.m_data)->m_number, 7);
        outer.DestroyData(&m_context);
        delete inner; // a field does not destroy its object with itself
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(DynamicFieldTest, DestroyWithoutFactoryOrContextKeepsTheData)
    {
        NoFactory object;
        DynamicSerializableField field;
        field.Set(&object);
        field.DestroyData(&m_context);
        EXPECT_EQ(field.m_data, &object);
        field.DestroyData(nullptr);
        EXPECT_EQ(field.m_data, &object);
        const auto errors = m_trace.Errors();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("does not contain a valid destructor"), std::string::npos);
        EXPECT_NE(errors[1].find("Can't find valid serialize context"), std::string::npos);
    }

    // A field whose object cannot be destroyed keeps it when asked to copy another: overwritten, the object
    // would be lost to its owner (and leak with no one left to free it).
    TEST_F(DynamicFieldTest, CopyOverAnObjectThatCannotBeDestroyedKeepsTheObject)
    {
        NoFactory object;
        DynamicSerializableField field;
        field.Set(&object);
        DynamicSerializableField other;
        other.Set(new Payload{ 3, 1.5f });
        field.CopyDataFrom(other, &m_context);
        EXPECT_EQ(field.m_data, &object);
        EXPECT_EQ(field.m_typeId, VQ::VqTypeInfo<NoFactory>::Uuid());
        const auto errors = m_trace.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("does not contain a valid destructor"), std::string::npos);
        if (field.m_data != &object)
        {
            field.DestroyData(&m_context); // the copy, should the check above fail
        }
        other.DestroyData(&m_context);
    }

    TEST_F(DynamicFieldTest, HeldObjectRoundTripsThroughEveryEncoding)
    {
        for (auto type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            FieldHolder source;
            source.m_before = 2;
            source.m_field.Set(new Payload{ 12, 1.5f });
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &source, VQ::VqTypeInfo<FieldHolder>::Uuid(), &m_context));
            source.m_field.DestroyData(&m_context);

            FieldHolder target;
            target.m_field.Set(new Payload{ 99, 0.0f }); // released when the field loads
            VQ::IO::ByteContainerStream in(&bytes);
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<FieldHolder>::Uuid(), &target,
                VQ::ObjectStream::FilterDescriptor({}, VQ::ObjectStream::FilterStrict)))
                << std::string(bytes.begin(), bytes.end());
            EXPECT_EQ(target.m_before, 2);
            const Payload* loaded = target.m_field.Get<Payload>();
            ASSERT_NE(loaded, nullptr) << type;
            EXPECT_EQ(loaded->m_number, 12);
            EXPECT_EQ(loaded->m_scale, 1.5f);
            target.m_field.DestroyData(&m_context);
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(DynamicFieldTest, OverlayTargetParsesObjectsIntoNodes)
    {
        VQ::Serialize::DataElementNode leafRoot;
        VQ::DataOverlayTarget leafTarget(&leafRoot, &m_context, nullptr);
        int number = 0x0A0B0C0D;
        leafTarget.Parse(&number, m_context.FindClassData(VQ::VqTypeInfo<int>::Uuid()));
        ASSERT_EQ(leafRoot.GetNumSubElements(), 1);
        int back = 0;
        EXPECT_TRUE(leafRoot.GetSubElement(0).GetData(back));
        EXPECT_EQ(back, number);
        EXPECT_EQ(leafRoot.GetSubElement(0).m_element.m_dataSize, sizeof(int));

        VQ::Serialize::DataElementNode root;
        VQ::DataOverlayTarget target(&root, &m_context, nullptr);
        Payload payload{ 7, 2.0f };
        target.Parse(&payload, m_context.FindClassData(VQ::VqTypeInfo<Payload>::Uuid()));
        ASSERT_EQ(root.GetNumSubElements(), 1);
        VQ::Serialize::DataElementNode& node = root.GetSubElement(0);
        EXPECT_EQ(node.GetId(), VQ::VqTypeInfo<Payload>::Uuid());
        ASSERT_EQ(node.GetNumSubElements(), 2);
        EXPECT_STREQ(node.GetSubElement(0).GetNameString(), "number");
        EXPECT_STREQ(node.GetSubElement(1).GetNameString(), "scale");
        float scale = 0.0f;
        EXPECT_TRUE(node.GetSubElement(1).GetData(scale));
        EXPECT_EQ(scale, 2.0f);
    }

    // A field owns its object, so an assigned field must own one of its own, as a copy-constructed one does:
    // two fields sharing one object destroy it twice.
    TEST(DynamicFieldAssignment, CopyAssignmentGivesTheTargetItsOwnCopy)
    {
        VqTest::RecordingTrace trace;
        VqTest::ReflectionApplicationStub application;
        application.Serialize().Class<Payload>()->Field("number", &Payload::m_number)->Field("scale", &Payload::m_scale);

        DynamicSerializableField source;
        source.Set(new Payload{ 4, 2.0f });
        DynamicSerializableField target;
        target.Set(new Payload{ 9, 0.0f }); // replaced by the assignment, and released by it
        target = source;
        ASSERT_NE(target.m_data, nullptr);
        EXPECT_NE(target.m_data, source.m_data);
        EXPECT_EQ(target.m_typeId, source.m_typeId);
        ASSERT_NE(target.Get<Payload>(), nullptr);
        EXPECT_EQ(target.Get<Payload>()->m_number, 4);

        DynamicSerializableField& alias = target;
        target = alias;
        ASSERT_NE(target.Get<Payload>(), nullptr);
        EXPECT_EQ(target.Get<Payload>()->m_number, 4);

        if (target.m_data != source.m_data)
        {
            target.DestroyData();
        }
        source.DestroyData();
        EXPECT_TRUE(trace.Errors().empty());
    }

    // Moved over, a field that holds an object lets it go, as an assigned one does; unmoved, the object was
    // lost to everyone. A field moved onto itself keeps its object.
    TEST(DynamicFieldAssignment, MoveAssignmentReleasesTheObjectItReplaces)
    {
        static int s_live = 0;
        struct Counted
        {
            VQ_TYPE_INFO(Counted, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A04}")
            Counted() { ++s_live; }
            Counted(const Counted&) { ++s_live; }
            ~Counted() { --s_live; }
            int m_number = 0;
        };
        VqTest::RecordingTrace trace;
        VqTest::ReflectionApplicationStub application;
        application.Serialize().Class<Counted>()->Field("number", &Counted::m_number);
        {
            DynamicSerializableField target;
            target.Set(new Counted);
            DynamicSerializableField source;
            source.Set(new Counted);
            void* const moved = source.m_data;
            target = std::move(source);
            EXPECT_EQ(target.m_data, moved);
            EXPECT_EQ(source.m_data, nullptr);
            EXPECT_EQ(s_live, 1);
            DynamicSerializableField& alias = target;
            target = std::move(alias);
            EXPECT_EQ(target.m_data, moved);
            EXPECT_EQ(s_live, 1);
            target.DestroyData();
        }
        EXPECT_EQ(s_live, 0);
        EXPECT_TRUE(trace.Errors().empty());
    }
} // namespace

namespace
{
    struct ChainLink
    {
        VQ_TYPE_INFO(ChainLink, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A05}")
        DynamicSerializableField m_next; // first, so a freed link's first bytes are the ones the allocator reuses
        int m_number = 0;
    };

    // A field may be moved from a field inside the very object it holds (dropping the head of a chain, as
    // head = std::move(head->next) does with owning pointers): the inner field is read before the object
    // that holds it is destroyed.
    TEST(DynamicFieldAssignment, MoveFromAFieldInsideTheReplacedObjectKeepsTheInnerObject)
    {
        VqTest::RecordingTrace trace;
        VqTest::ReflectionApplicationStub application;
        application.Serialize().Class<ChainLink>()->Field("number", &ChainLink::m_number);

        auto* first = new ChainLink;
        first->m_number = 1;
        auto* second = new ChainLink;
        second->m_number = 2;
        first->m_next.Set(second);
        DynamicSerializableField head;
        head.Set(first);

        head = std::move(first->m_next);
        EXPECT_EQ(head.m_data, second);
        ASSERT_NE(head.Get<ChainLink>(), nullptr);
        EXPECT_EQ(head.Get<ChainLink>()->m_number, 2);
        head.DestroyData();
        EXPECT_TRUE(trace.Errors().empty());
    }
} // namespace

namespace
{
    int s_liveFirst = 0;
    int s_liveSecond = 0;
    struct FirstKind
    {
        VQ_TYPE_INFO(FirstKind, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A06}")
        FirstKind() { ++s_liveFirst; }
        FirstKind(const FirstKind&) { ++s_liveFirst; }
        ~FirstKind() { --s_liveFirst; }
        int m_number = 0;
    };
    struct SecondKind
    {
        VQ_TYPE_INFO(SecondKind, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A07}")
        SecondKind() { ++s_liveSecond; }
        SecondKind(const SecondKind&) { ++s_liveSecond; }
        ~SecondKind() { --s_liveSecond; }
        int m_number = 0;
        double m_more[4] = {};
    };

    // A field holds one object. A stream that gives it a second one (edited, or written by another program)
    // replaces the first, which is destroyed as what it is: destroyed as the newcomer's class, it ran the
    // wrong destructor on memory of the wrong size and the object itself was never released.
    TEST_F(DynamicFieldTest, ASecondHeldObjectInTheStreamReplacesTheFirstDestroyedAsItsOwnClass)
    {
        m_context.Class<FirstKind>()->Field("number", &FirstKind::m_number);
        m_context.Class<SecondKind>()->Field("number", &SecondKind::m_number);
        const std::string xml = R"(<ObjectStream version="3">
	<Class name="FieldHolder" type="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A03}">
		<Class name="DynamicSerializableField" field="field" type="{D761E0C2-A098-497C-B8EB-EA62F5ED896B}">
			<Class name="FirstKind" field="m_data" type="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A06}">
				<Class name="int" field="number" value="1" type="{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}"/>
			</Class>
			<Class name="SecondKind" field="m_data" type="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A07}">
				<Class name="int" field="number" value="2" type="{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}"/>
			</Class>
		</Class>
	</Class>
</ObjectStream>
)";
        FieldHolder target;
        VQ::IO::MemoryStream in(xml.data(), xml.size());
        VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<FieldHolder>::Uuid(), &target);
        EXPECT_EQ(s_liveFirst, 0) << "the first object was not released";
        EXPECT_EQ(s_liveSecond, 1);
        EXPECT_EQ(target.m_field.m_typeId, VQ::VqTypeInfo<SecondKind>::Uuid());
        ASSERT_NE(target.m_field.Get<SecondKind>(), nullptr);
        EXPECT_EQ(target.m_field.Get<SecondKind>()->m_number, 2);
        target.m_field.DestroyData(&m_context);
        EXPECT_EQ(s_liveSecond, 0);
    }

    // The stored type id and the held object are written apart, and a stream may hold them in either order or
    // disagreeing: the field names the class of the object it holds, or it would later destroy, copy and
    // compare that object as another class.
    TEST_F(DynamicFieldTest, AStoredTypeIdThatDisagreesWithTheHeldObjectIsNotTaken)
    {
        m_context.Class<FirstKind>()->Field("number", &FirstKind::m_number);
        m_context.Class<SecondKind>()->Field("number", &SecondKind::m_number);
        const char* const orders[] = {
            // the id after the object
            R"(<ObjectStream version="3">
	<Class name="FieldHolder" type="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A03}">
		<Class name="DynamicSerializableField" field="field" type="{D761E0C2-A098-497C-B8EB-EA62F5ED896B}">
			<Class name="FirstKind" field="m_data" type="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A06}">
				<Class name="int" field="number" value="1" type="{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}"/>
			</Class>
			<Class name="VQ::Uuid" field="TypeId" value="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A07}" type="{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}"/>
		</Class>
	</Class>
</ObjectStream>
)",
            // the id before the object, naming another class
            R"(<ObjectStream version="3">
	<Class name="FieldHolder" type="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A03}">
		<Class name="DynamicSerializableField" field="field" type="{D761E0C2-A098-497C-B8EB-EA62F5ED896B}">
			<Class name="VQ::Uuid" field="TypeId" value="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A07}" type="{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}"/>
			<Class name="FirstKind" field="m_data" type="{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A06}">
				<Class name="int" field="number" value="1" type="{72039442-EB38-4D42-A1AD-CB68F7E0EEF6}"/>
			</Class>
		</Class>
	</Class>
</ObjectStream>
)",
        };
        for (const char* xml : orders)
        {
            m_trace.Clear();
            FieldHolder target;
            VQ::IO::MemoryStream in(xml, std::strlen(xml));
            VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<FieldHolder>::Uuid(), &target);
            EXPECT_EQ(target.m_field.m_typeId, VQ::VqTypeInfo<FirstKind>::Uuid()) << xml;
            EXPECT_EQ(s_liveFirst, 1);
            target.m_field.DestroyData(&m_context);
            EXPECT_EQ(s_liveFirst, 0) << "the object was destroyed as another class";
            EXPECT_EQ(s_liveSecond, 0);
            const bool idAfterObject = xml == orders[0];
            const auto errors = m_trace.Errors();
            EXPECT_EQ(errors.size(), idAfterObject ? 1u : 0u);
            if (idAfterObject && !errors.empty())
            {
                EXPECT_NE(errors[0].find("the field keeps the type of its object"), std::string::npos) << errors[0];
            }
            s_liveFirst = 0;
            s_liveSecond = 0;
        }
    }

    struct ManyLeaves
    {
        VQ_TYPE_INFO(ManyLeaves, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A08}")
        VQStd::vector<int> m_values;
        Payload* m_maybe = nullptr;
    };

    // Every leaf keeps its own bytes while its siblings are added after it (the sibling list grows and moves
    // the nodes made before); a null pointer member and a null object add nothing.
    TEST_F(DynamicFieldTest, OverlayTargetKeepsEachLeafsBytesAsItsSiblingsGrow)
    {
        m_context.Class<ManyLeaves>()->Field("values", &ManyLeaves::m_values)->Field("maybe", &ManyLeaves::m_maybe);
        ManyLeaves object;
        for (int i = 0; i < 100; ++i)
        {
            object.m_values.push_back(i * 7 - 300);
        }
        VQ::Serialize::DataElementNode root;
        VQ::DataOverlayTarget target(&root, &m_context, nullptr);
        target.Parse(&object, m_context.FindClassData(VQ::VqTypeInfo<ManyLeaves>::Uuid()));
        ASSERT_EQ(root.GetNumSubElements(), 1);
        VQ::Serialize::DataElementNode& node = root.GetSubElement(0);
        ASSERT_GE(node.GetNumSubElements(), 1);
        VQ::Serialize::DataElementNode& values = node.GetSubElement(0);
        ASSERT_EQ(values.GetNumSubElements(), 100);
        for (int i = 0; i < 100; ++i)
        {
            int read = 0;
            EXPECT_TRUE(values.GetSubElement(i).GetData(read)) << i;
            EXPECT_EQ(read, i * 7 - 300) << i;
        }

        // No object: at most an empty element of the class, nothing read through the null pointer; no class:
        // nothing at all.
        VQ::Serialize::DataElementNode untouched;
        VQ::DataOverlayTarget none(&untouched, &m_context, nullptr);
        none.Parse(nullptr, m_context.FindClassData(VQ::VqTypeInfo<ManyLeaves>::Uuid()));
        ASSERT_EQ(untouched.GetNumSubElements(), 1);
        EXPECT_EQ(untouched.GetSubElement(0).GetNumSubElements(), 0);
        EXPECT_EQ(untouched.GetSubElement(0).m_element.m_dataSize, 0u);
        none.Parse(&object, nullptr);
        EXPECT_EQ(untouched.GetNumSubElements(), 1);
    }

    struct FieldList
    {
        VQ_TYPE_INFO(FieldList, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A09}")
        VQStd::vector<DynamicSerializableField> m_fields;
    };

    // Loaded in place, a list of fields is emptied before its entries are read; a field does not release its
    // object with itself, so the objects of the entries it held must be released by the emptying.
    TEST_F(DynamicFieldTest, LoadingOverAListOfFieldsReleasesTheObjectsTheyHeld)
    {
        m_context.Class<FirstKind>()->Field("number", &FirstKind::m_number);
        m_context.Class<FieldList>()->Field("fields", &FieldList::m_fields);
        FieldList source;
        source.m_fields.emplace_back().Set(new FirstKind);
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, DataStream::StreamXml, &source, VQ::VqTypeInfo<FieldList>::Uuid(), &m_context));
        source.m_fields[0].DestroyData(&m_context);
        ASSERT_EQ(s_liveFirst, 0);

        FieldList target;
        target.m_fields.emplace_back().Set(new FirstKind);
        target.m_fields.emplace_back().Set(new FirstKind);
        VQ::IO::ByteContainerStream in(&bytes);
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<FieldList>::Uuid(), &target));
        ASSERT_EQ(target.m_fields.size(), 1u);
        EXPECT_EQ(s_liveFirst, 1) << "the objects of the fields the list held before were lost";
        for (DynamicSerializableField& field : target.m_fields)
        {
            field.DestroyData(&m_context);
        }
        s_liveFirst = 0;
    }

    struct FieldPointerHolder
    {
        VQ_TYPE_INFO(FieldPointerHolder, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A0A}")
        DynamicSerializableField* m_field = nullptr;
    };

    // A pointer member that holds a field gets a new field when loaded over; the field it held goes, and with
    // it the object that field held (a field does not release it by itself).
    TEST_F(DynamicFieldTest, LoadingOverAPointerToAFieldReleasesTheObjectOfTheOldField)
    {
        m_context.Class<FirstKind>()->Field("number", &FirstKind::m_number);
        m_context.Class<FieldPointerHolder>()->Field("field", &FieldPointerHolder::m_field);
        FieldPointerHolder source;
        source.m_field = new DynamicSerializableField;
        source.m_field->Set(new FirstKind);
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, DataStream::StreamXml, &source, VQ::VqTypeInfo<FieldPointerHolder>::Uuid(), &m_context));
        source.m_field->DestroyData(&m_context);
        delete source.m_field;
        ASSERT_EQ(s_liveFirst, 0);

        FieldPointerHolder target;
        target.m_field = new DynamicSerializableField;
        target.m_field->Set(new FirstKind);
        VQ::IO::ByteContainerStream in(&bytes);
        ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<FieldPointerHolder>::Uuid(), &target))
            << std::string(bytes.begin(), bytes.end());
        ASSERT_NE(target.m_field, nullptr);
        EXPECT_EQ(s_liveFirst, 1) << "the object of the field that was replaced was lost";
        target.m_field->DestroyData(&m_context);
        delete target.m_field;
        s_liveFirst = 0;
    }

    struct FieldMap
    {
        VQ_TYPE_INFO(FieldMap, "{6B1C7D22-3E4F-4061-9B8C-1D2E3F405A0B}")
        VQStd::unordered_map<int, DynamicSerializableField> m_fields;
    };

    // A stream that repeats a key keeps the first entry and frees the repeat; the repeat's field had an object
    // loaded into it, which goes with it.
    TEST_F(DynamicFieldTest, ARepeatedKeyOfAMapOfFieldsReleasesTheRepeatsObject)
    {
        m_context.Class<FirstKind>()->Field("number", &FirstKind::m_number);
        m_context.Class<FieldMap>()->Field("fields", &FieldMap::m_fields);
        FieldMap source;
        source.m_fields[5].Set(new FirstKind);
        VQ::IO::ByteContainerStream::Container bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, DataStream::StreamXml, &source, VQ::VqTypeInfo<FieldMap>::Uuid(), &m_context));
        source.m_fields[5].DestroyData(&m_context);
        std::string xml(bytes.begin(), bytes.end());
        // The one pair, twice.
        const std::size_t pairStart = xml.find("<Class name=\"VQStd::pair");
        ASSERT_NE(pairStart, std::string::npos) << xml;
        const std::size_t mapEnd = xml.rfind("</Class>", xml.rfind("</Class>") - 1);
        xml.insert(mapEnd, xml.substr(pairStart, mapEnd - pairStart));

        FieldMap target;
        VQ::IO::MemoryStream in(xml.data(), xml.size());
        VQ::Utils::LoadObjectFromStreamInPlace(in, &m_context, VQ::VqTypeInfo<FieldMap>::Uuid(), &target);
        EXPECT_EQ(target.m_fields.size(), 1u);
        EXPECT_EQ(s_liveFirst, 1) << "the object of the repeated entry was lost";
        for (auto& entry : target.m_fields)
        {
            entry.second.DestroyData(&m_context);
        }
        s_liveFirst = 0;
    }
} // namespace

