/*
 * Exercises the class registry of the serialize context: how descriptions are recorded, refused
 * when repeated, and taken away again. Removal runs the same reflect code a second time between
 * EnableRemoveReflection and DisableRemoveReflection, so many tests reflect, remove and then look
 * up by id and by name to see that nothing is left behind. Hand-made generic infos show how shared
 * class data, edit records and several contexts stay consistent while parts of them go. The last
 * namespace holds a lookup cache against the context it reads from, before and after classes
 * change. A recording trace turns expected and unwanted asserts into plain checks.
 */
#include <VqCore/RTTI/ReflectionManager.h>
#include <VqCore/Serialization/ClassLookupCache.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/GlobalGenericClassInfo.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace SerializeContextRegistryTests
{
    using VQ::SerializeContext;
    using VQ::Serialize::ClassData;
    using VQ::Serialize::ClassElement;
    using VQ::Serialize::NameCrc;

    struct Base
    {
        VQ_TYPE_INFO(Base, "{0C39F3B2-5C1A-4E5A-9F3A-1B2C3D4E5F01}")
        int m_baseValue = 1;
    };
    struct Other
    {
        VQ_TYPE_INFO(Other, "{0C39F3B2-5C1A-4E5A-9F3A-1B2C3D4E5F02}")
        double m_other = 2.0;
    };
    // Two bases with data, so the second one lies at an offset other than 0 and the recorded base
    // offsets can be told apart.
    struct Derived : Base, Other
    {
        // The visited names are former names of the class: FindClassId has to find Derived under
        // them as well as under its current name.
        VQ_TYPE_INFO(Derived, "{0C39F3B2-5C1A-4E5A-9F3A-1B2C3D4E5F03}")
        static void TYPEINFO_DeprecatedTypeNames(const VQStd::function<void(std::string_view)>& visit)
        {
            visit("OldDerived");
            visit("Ancient");
        }
        float m_first = 3.0f;
        int* m_pointer = nullptr;
    };
    // The underlying type is unsigned char and not int, so the tests can see that the real
    // underlying type is recorded.
    enum class Colour : unsigned char
    {
        Red = 1,
        Green = 2,
    };
    // An enum has no body to put a type info macro in, so its id and name come from free functions
    // found by argument-dependent lookup. They must stay in the namespace of the enum.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Colour>) { return VQ::Uuid::CreateString("{0C39F3B2-5C1A-4E5A-9F3A-1B2C3D4E5F04}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Colour>) { return VQ::TypeNameString("Colour"); }
    // This enum gets no Enum() description in the tests; the context meets it just as a field's
    // type and as a misplaced value.
    enum class Unreflected : int
    {
        A = 5,
    };
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Unreflected>) { return VQ::Uuid::CreateString("{0C39F3B2-5C1A-4E5A-9F3A-1B2C3D4E5F05}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Unreflected>) { return VQ::TypeNameString("Unreflected"); }

    // One field has an enum that is reflected, the other an enum that is not, so both kinds of
    // enum field are recorded side by side.
    struct Painted
    {
        VQ_TYPE_INFO(Painted, "{0C39F3B2-5C1A-4E5A-9F3A-1B2C3D4E5F06}")
        Colour m_colour = Colour::Red;
        Unreflected m_unreflected = Unreflected::A;
    };

    // Describes Derived and both its bases. It takes the general ReflectContext so it can also be
    // handed to the ReflectionManager, and the context passed must really be a SerializeContext
    // because the cast does not check. Run while removal is enabled, the same calls take the three
    // classes away.
    void ReflectDerived(VQ::ReflectContext* reflection)
    {
        auto* context = static_cast<SerializeContext*>(reflection);
        context->Class<Base>()->Field("baseValue", &Base::m_baseValue);
        context->Class<Other>()->Field("other", &Other::m_other);
        // The bases named as template arguments become the first elements of Derived, ahead of its
        // fields: Base, Other, first, pointer.
        context->Class<Derived, Base, Other>()
            ->Version(4)
            ->Field("first", &Derived::m_first)
            ->Attribute(VQ::Crc32("Tooltip"), 42)
            ->Field("pointer", &Derived::m_pointer);
    }

    // Returns the value of the first attribute with this id. Null means either that no attribute
    // has the id or that the first one with it holds another type than T; later ones are not
    // tried. The pointer leads into the attribute, so it is good only as long as the attribute
    // lives.
    template<class T>
    const T* AttributeValue(const VQ::Serialize::AttributeArray& attributes, VQ::u32 id)
    {
        for (const auto& [attributeId, attribute] : attributes)
        {
            if (attributeId == id)
            {
                auto* data = VQ::RttiCast<VQ::AttributeData<T>>(attribute.get());
                return data ? &data->Get(nullptr) : nullptr;
            }
        }
        return nullptr;
    }

    //! Offset measured on a live object, independent of the context's own computation.
    template<class T>
    std::size_t MemberOffset(T Derived::*member)
    {
        static Derived probe;
        // The distance in bytes from the start of the object. On a usual 64-bit layout Base takes
        // bytes 0 to 3 and Other 8 to 15, so m_first gives 16 and m_pointer 24.
        return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
    }

    // Gives each test a bare context with no built-in types and no edit context, so what a lookup
    // finds there was put in by the test.
    class SerializeContextRegistryTest : public ::testing::Test
    {
    protected:
        // Comes before m_context so that it is destroyed after it and still records while the
        // context is torn down.
        VqTest::RecordingTrace m_trace;
        SerializeContext m_context{ false, false };
    };

    // Checks the whole record of one class element by element against values worked out from the
    // C++ types.
    TEST_F(SerializeContextRegistryTest, ClassRecordsFieldsBasesVersionAndAttributes)
    {
        ReflectDerived(&m_context);
        const ClassData* data = m_context.FindClassData(VQ::VqTypeInfo<Derived>::Uuid());
        ASSERT_NE(data, nullptr);
        EXPECT_STREQ(data->m_name, "Derived");
        EXPECT_EQ(data->m_version, 4u);
        // Two bases and two fields. Asserted, because the loop below indexes up to 3.
        ASSERT_EQ(data->m_elements.size(), 4u);

        struct Expected
        {
            const char* m_name;
            VQ::Uuid m_typeId;
            std::size_t m_offset;
            std::size_t m_size;
            VQ::u32 m_flags;
        };
        // Base elements get generated names numbered from 1. The offset of Other is measured with
        // a pointer of value 64 because a cast of a null pointer stays null and would give 0: with
        // Other 8 bytes in, the cast yields 72, and 72 - 64 = 8. For the pointer field the type id
        // is that of int, the size that of the pointer, and the flag tells the two cases apart.
        const Expected expected[] = {
            { "BaseClass1", VQ::VqTypeInfo<Base>::Uuid(), 0, sizeof(Base), ClassElement::FLG_BASE_CLASS },
            { "BaseClass2", VQ::VqTypeInfo<Other>::Uuid(), static_cast<std::size_t>(reinterpret_cast<char*>(static_cast<Other*>(reinterpret_cast<Derived*>(64))) - reinterpret_cast<char*>(64)), sizeof(Other), ClassElement::FLG_BASE_CLASS },
            { "first", VQ::VqTypeInfo<float>::Uuid(), MemberOffset(&Derived::m_first), sizeof(float), 0 },
            { "pointer", VQ::VqTypeInfo<int>::Uuid(), MemberOffset(&Derived::m_pointer), sizeof(int*), ClassElement::FLG_POINTER },
        };
        for (std::size_t i = 0; i < std::size(expected); ++i)
        {
            SCOPED_TRACE(expected[i].m_name);
            const ClassElement& element = data->m_elements[i];
            EXPECT_STREQ(element.m_name, expected[i].m_name);
            EXPECT_EQ(element.m_nameCrc, NameCrc(expected[i].m_name));
            EXPECT_EQ(element.m_typeId, expected[i].m_typeId);
            EXPECT_EQ(element.m_offset, expected[i].m_offset);
            EXPECT_EQ(element.m_dataSize, expected[i].m_size);
            EXPECT_EQ(element.m_flags, expected[i].m_flags);
        }
        // Guards the table itself: with both bases at offset 0 the offset comparison would pass
        // even if the context ignored base offsets.
        EXPECT_NE(expected[1].m_offset, 0u);
        ASSERT_NE(AttributeValue<int>(data->m_elements[2].m_attributes, VQ::Crc32("Tooltip")), nullptr);
        EXPECT_EQ(*AttributeValue<int>(data->m_elements[2].m_attributes, VQ::Crc32("Tooltip")), 42);
        // The Tooltip attribute followed Field, so it belongs to that field and must not show up
        // on the class.
        EXPECT_TRUE(data->m_attributes.empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A class described twice would list its fields twice, and every instance would be written and read
    // twice over: the second description is refused whole and the first one stands as it was.
    TEST_F(SerializeContextRegistryTest, DuplicateClassIsRefusedAndChangesNothing)
    {
        m_context.Class<Base>()->Version(2)->Field("baseValue", &Base::m_baseValue);
        const ClassData* first = m_context.FindClassData(VQ::VqTypeInfo<Base>::Uuid());
        ASSERT_NE(first, nullptr);
        // Taken before the second description, to show afterwards that the name index has gained
        // no second entry for the same id.
        const VQStd::vector<VQ::Uuid> ids = m_context.FindClassId(NameCrc("Base"));
        // Differs from the first description in version, attributes and field name, so a trace of
        // any of them in the class data would show.
        m_context.Class<Base>()->Version(5)->Attribute(VQ::AttributeId(7), 1)->Field("again", &Base::m_baseValue);
        EXPECT_TRUE(m_trace.HasAssert("could not be registered with duplicated Uuid"));
        // One assert for the whole chain: the refused builder swallows the Version, Attribute and
        // Field calls that follow without further complaint.
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
        // The same address as before: the class data was neither replaced nor moved, so pointers
        // taken earlier still hold.
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Base>::Uuid()), first);
        EXPECT_EQ(first->m_version, 2u);
        ASSERT_EQ(first->m_elements.size(), 1u);
        EXPECT_STREQ(first->m_elements[0].m_name, "baseValue");
        EXPECT_TRUE(first->m_attributes.empty());
        EXPECT_EQ(m_context.FindClassId(NameCrc("Base")), ids);
    }

    // Two modules that both describe a type: the second description is refused, and when that module goes
    // its removal pass must not take the type away from the module that still uses it. The last removal does.
    TEST_F(SerializeContextRegistryTest, RemovingARefusedDuplicateKeepsTheTypeUntilTheLastRemoval)
    {
        // One class and one enum, because both kinds of description have to keep count of refused
        // duplicates.
        const auto reflectBoth = [this]
        {
            m_context.Class<Base>()->Field("baseValue", &Base::m_baseValue);
            m_context.Enum<Colour>()->Value("Red", Colour::Red);
        };
        // Removal has no calls of its own: it is the same reflect code run while the context is in
        // removal mode, and the mode has to be switched off again or later descriptions would
        // remove too.
        const auto removeBoth = [this, &reflectBoth]
        {
            m_context.EnableRemoveReflection();
            reflectBoth();
            m_context.DisableRemoveReflection();
        };
        reflectBoth();
        reflectBoth();
        const VQ::Uuid ids[] = { VQ::VqTypeInfo<Base>::Uuid(), VQ::VqTypeInfo<Colour>::Uuid() };
        // Two descriptions were made and one is taken back, so both types must still be there: 2 -
        // 1 = 1.
        removeBoth();
        for (const VQ::Uuid& id : ids)
        {
            const ClassData* data = m_context.FindClassData(id);
            ASSERT_NE(data, nullptr) << id.ToFixedString().c_str();
            // Base keeps its one field. Colour has no elements at all, since the values of an enum
            // are stored as attributes.
            EXPECT_EQ(data->m_elements.size(), id == ids[0] ? 1u : 0u);
        }
        EXPECT_EQ(m_context.FindClassId(NameCrc("Base")), VQStd::vector<VQ::Uuid>{ ids[0] });
        // The second removal brings the count to 0, and now the types and the name go.
        removeBoth();
        for (const VQ::Uuid& id : ids)
        {
            EXPECT_EQ(m_context.FindClassData(id), nullptr) << id.ToFixedString().c_str();
        }
        EXPECT_TRUE(m_context.FindClassId(NameCrc("Base")).empty());
    }

    TEST_F(SerializeContextRegistryTest, FindClassIdListsCurrentNamesBeforeFormerOnes)
    {
        ReflectDerived(&m_context);
        // Another type currently named like a former name of Derived.
        m_context.RegisterType(VQ::Uuid::CreateName("new ancient"),
            ClassData::CreateImpl("Ancient", VQ::Uuid::CreateName("new ancient"), nullptr, nullptr, nullptr, nullptr));

        // Asked in lower case while the names were given as Ancient: the name hash ignores case.
        // The type now called Ancient comes first although Derived, which merely used to be called
        // so, was registered before it.
        const auto ids = m_context.FindClassId(NameCrc("ancient"));
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(ids[0], VQ::Uuid::CreateName("new ancient"));
        EXPECT_EQ(ids[1], VQ::VqTypeInfo<Derived>::Uuid());
        EXPECT_EQ(m_context.FindClassId(NameCrc("OldDerived")), VQStd::vector<VQ::Uuid>{ VQ::VqTypeInfo<Derived>::Uuid() });
        EXPECT_TRUE(m_context.FindClassId(NameCrc("nothing by this name")).empty());
        EXPECT_EQ(NameCrc(""), 0u);
        EXPECT_EQ(NameCrc(nullptr), 0u);
        EXPECT_EQ(NameCrc("Derived"), NameCrc("dErIvEd"));

        // Removing Derived erases exactly its own entries.
        m_context.EnableRemoveReflection();
        ReflectDerived(&m_context);
        m_context.DisableRemoveReflection();
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Derived>::Uuid()), nullptr);
        EXPECT_EQ(m_context.FindClassId(NameCrc("ancient")), VQStd::vector<VQ::Uuid>{ VQ::Uuid::CreateName("new ancient") });
        EXPECT_TRUE(m_context.FindClassId(NameCrc("OldDerived")).empty());
        EXPECT_TRUE(m_context.FindClassId(NameCrc("Derived")).empty());
    }

    TEST_F(SerializeContextRegistryTest, ReservedVersionAssertsAndMarksTheClassDeprecated)
    {
        // 0xFFFFFFFF is the 4294967295 of the message. The version is stored in spite of the
        // assert, and since it doubles as the mark of a deprecated class, the class then counts as
        // deprecated.
        m_context.Class<Base>()->Version(0xFFFFFFFF);
        EXPECT_TRUE(m_trace.HasAssert("You cannot use 4294967295 as the version, it is reserved by the system!"));
        EXPECT_TRUE(m_context.FindClassData(VQ::VqTypeInfo<Base>::Uuid())->IsDeprecated());
    }

    TEST_F(SerializeContextRegistryTest, SerializerAndFieldsConflictIsReported)
    {
        // Two reports are expected: one for the Field call made after a serializer was set, and
        // one for the class as a whole that has both.
        m_context.Class<Base>()->SerializeWithNoData()->Field("baseValue", &Base::m_baseValue);
        EXPECT_TRUE(m_trace.HasAssert("Class Base has a custom serializer, and can not have additional fields."));
        EXPECT_TRUE(m_trace.HasAssert("Reflection error for class Base."));

        // Clears the two earlier reports so that the count below covers just the descriptions that
        // follow.
        m_trace.Clear();
        m_context.Class<Other>()->Field("other", &Other::m_other);
        m_context.Class<Derived, Other>()->SerializeWithNoData(); // fields come only through the base element
        // No Field call was made on Derived, so the field message stays out. The base element by
        // itself is enough for the class-wide conflict.
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
        EXPECT_TRUE(m_trace.HasAssert("Reflection error for class Derived."));
    }

    TEST_F(SerializeContextRegistryTest, FieldOfAnotherClassIsReportedButKept)
    {
        m_context.Class<Derived>()->Field("baseValue", &Derived::m_baseValue); // &Derived::m_baseValue is an int Base::*
        EXPECT_TRUE(m_trace.HasAssert("Field baseValue is serialized with class Derived, but belongs to class Base."));
        // The assert is a report, not a refusal: the field is recorded all the same.
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Derived>::Uuid())->m_elements.size(), 1u);
    }

    // Follows one enum that is reflected and one that is not through their class data, their
    // attributes and the fields that use them.
    TEST_F(SerializeContextRegistryTest, EnumsAndEnumFields)
    {
        // The context is bare, so the underlying types have to be registered by hand. Without int,
        // the comparison of Unreflected with int further down would merely match null with null.
        m_context.Class<int>();
        m_context.Class<unsigned char>();
        m_context.Enum<Colour>()->Value("Red", Colour::Red)->Value("Green", Colour::Green)->Value("Wrong", Unreflected::A);
        EXPECT_TRUE(m_trace.HasAssert("Enum Value 'Wrong' must be a member of enum type Colour. The supplied type is Unreflected"));
        m_context.Class<Painted>()->Field("colour", &Painted::m_colour)->Field("unreflected", &Painted::m_unreflected);

        const ClassData* colour = m_context.FindClassData(VQ::VqTypeInfo<Colour>::Uuid());
        ASSERT_NE(colour, nullptr);
        ASSERT_NE(colour->m_serializer, nullptr);
        // The attribute under this id carries the type id of the enum's underlying type.
        EXPECT_EQ(*AttributeValue<VQ::Uuid>(colour->m_attributes, 0x8C461F93), VQ::VqTypeInfo<unsigned char>::Uuid());
        int constants = 0;
        // The enum's values all sit under the same attribute id, so the loop walks the array
        // itself; AttributeValue would stop at the first.
        for (const auto& [id, attribute] : colour->m_attributes)
        {
            if (id == VQ::Serialize::EnumValueKeyAttributeId)
            {
                const auto& constant = VQ::RttiCast<VQ::AttributeData<VQ::Serialize::EnumConstant>>(attribute.get())->Get(nullptr);
                // The values come in the order they were described: Red is 1, Green is 2, and the
                // misplaced Unreflected::A is 5.
                EXPECT_EQ(constant.m_value, constants == 0 ? 1u : (constants == 1 ? 2u : 5u));
                ++constants;
            }
        }
        EXPECT_EQ(constants, 3); // the misplaced value is attached all the same

        const ClassData* painted = m_context.FindClassData(VQ::VqTypeInfo<Painted>::Uuid());
        // The field keeps the id of its enum type in this attribute, so the enum is known even
        // though it has no class data of its own.
        EXPECT_EQ(*AttributeValue<VQ::Uuid>(painted->m_elements[1].m_attributes, 0xB177E1B5), VQ::VqTypeInfo<Unreflected>::Uuid());
        // No Enum() call was made for Unreflected; describing the field of that type was enough to
        // teach the context its underlying type.
        EXPECT_EQ(m_context.GetUnderlyingTypeId(VQ::VqTypeInfo<Unreflected>::Uuid()), VQ::VqTypeInfo<int>::Uuid());
        // Never reflected as an enum: found as its underlying integer.
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Unreflected>::Uuid()), m_context.FindClassData(VQ::VqTypeInfo<int>::Uuid()));
        // Reflected as an enum: its own class data.
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Colour>::Uuid()), colour);

        m_context.Enum<Colour>();
        // A repeated enum is reported as an error message, where a repeated class raises an
        // assert. The count of 1 also shows that nothing before this line raised an error.
        EXPECT_EQ(m_trace.Messages("error").size(), 1u);
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Colour>::Uuid()), colour);
    }

    TEST_F(SerializeContextRegistryTest, DeprecationAndItsRemoval)
    {
        const VQ::Uuid id = VQ::Uuid::CreateName("gone");
        // A deprecation leaves an entry of its own: the id is still found, and its class data says
        // that it is deprecated.
        m_context.ClassDeprecate("Gone", id);
        EXPECT_TRUE(m_context.FindClassData(id)->IsDeprecated());
        m_context.ClassDeprecate("Gone", id);
        EXPECT_TRUE(m_trace.HasAssert("This class type Gone has already been registered"));

        m_context.EnableRemoveReflection();
        // One removal is enough although ClassDeprecate was called twice before. A repeated
        // deprecation is not counted, unlike a repeated Class or Enum description, which needs a
        // removal of its own.
        m_context.ClassDeprecate("Gone", id);
        m_context.DisableRemoveReflection();
        EXPECT_EQ(m_context.FindClassData(id), nullptr);
        // The name goes with the class: a name still naming the removed id would make every later class of
        // that name ambiguous to loads by name, the same deprecation again included.
        EXPECT_EQ(m_context.FindClassId(NameCrc("Gone")), VQStd::vector<VQ::Uuid>{});
        m_context.ClassDeprecate("Gone", id);
        EXPECT_EQ(m_context.FindClassId(NameCrc("Gone")), VQStd::vector<VQ::Uuid>{ id });
        // The same name now moves to another id. The lookup must list the successor alone, with
        // nothing left of the id that held the name before.
        const VQ::Uuid successor = VQ::Uuid::CreateName("successor");
        m_context.EnableRemoveReflection();
        m_context.ClassDeprecate("Gone", id);
        m_context.DisableRemoveReflection();
        m_context.ClassDeprecate("Gone", successor);
        EXPECT_EQ(m_context.FindClassId(NameCrc("Gone")), VQStd::vector<VQ::Uuid>{ successor });
    }

    // Deprecating the id of a class that is still described would leave that class without its factory and
    // serializer, and the deprecation's removal would then take the class away: the deprecation is refused.
    TEST_F(SerializeContextRegistryTest, DeprecatingALiveClassIsRefusedAndItsRemovalKeepsTheClass)
    {
        m_context.Class<Other>()->Version(3)->Field("other", &Other::m_other);
        const VQ::Uuid id = VQ::VqTypeInfo<Other>::Uuid();
        const ClassData* live = m_context.FindClassData(id);
        ASSERT_NE(live, nullptr);
        // Kept for comparison: a deprecation that went through would show in the factory as well
        // as in the version.
        const auto* factory = live->m_factory;
        m_context.ClassDeprecate("Other", id);
        EXPECT_TRUE(m_trace.HasAssert("This class type Other has already been registered"));
        // The module whose deprecation was refused still runs its removal pass; it has nothing to
        // take back, so the class must not notice it.
        m_context.EnableRemoveReflection();
        m_context.ClassDeprecate("Other", id);
        m_context.DisableRemoveReflection();
        const ClassData* after = m_context.FindClassData(id);
        // Same address as before, so neither the refused deprecation nor its removal rebuilt the
        // class data.
        ASSERT_EQ(after, live);
        EXPECT_FALSE(after->IsDeprecated());
        EXPECT_EQ(after->m_version, 3u);
        EXPECT_EQ(after->m_factory, factory);
        EXPECT_STREQ(after->m_name, "Other");
        ASSERT_EQ(after->m_elements.size(), 1u);
        EXPECT_EQ(m_context.FindClassId(NameCrc("Other")), VQStd::vector<VQ::Uuid>{ id });
    }

    // The test compares the address of this function and does not call it, so the value returned
    // plays no part.
    VQ::u64 BasePersistentId(const void*) { return 7; }

    TEST_F(SerializeContextRegistryTest, PersistentIdComesFromLeadingBaseClassesOnly)
    {
        m_context.Class<Base>()->PersistentId(&BasePersistentId);
        // Derived names no persistent id function of its own; the lookup has to reach the one of
        // Base through the base element.
        m_context.Class<Derived, Base>();
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Derived>::Uuid())->GetPersistentId(m_context), &BasePersistentId);

        // A base element after a field is not leading.
        ClassData late = ClassData::CreateImpl("Late", VQ::Uuid::CreateName("late"), nullptr, nullptr, nullptr, nullptr);
        late.m_elements.emplace_back().m_name = "field";
        // The reference is taken after the last element was added; an earlier one could dangle
        // when the vector grows.
        ClassElement& base = late.m_elements.emplace_back();
        base.m_typeId = VQ::VqTypeInfo<Base>::Uuid();
        base.m_flags = ClassElement::FLG_BASE_CLASS;
        // The search stops at the first element that is not a base, so the function of Base is not
        // reached.
        EXPECT_EQ(late.GetPersistentId(m_context), nullptr);
    }

    TEST_F(SerializeContextRegistryTest, CreateAnyAndUnregisterType)
    {
        m_context.Class<Base>();
        std::any value = m_context.CreateAny(VQ::VqTypeInfo<Base>::Uuid());
        ASSERT_TRUE(value.has_value());
        // The any holds a default-constructed Base, whose m_baseValue starts at 1.
        EXPECT_EQ(std::any_cast<Base>(value).m_baseValue, 1);
        // An unknown id gives an empty any rather than a failure.
        EXPECT_FALSE(m_context.CreateAny(VQ::Uuid::CreateName("unknown")).has_value());

        // The result tells whether something was removed: true the first time, false once the type
        // is gone.
        EXPECT_TRUE(m_context.UnregisterType(VQ::VqTypeInfo<Base>::Uuid()));
        EXPECT_FALSE(m_context.UnregisterType(VQ::VqTypeInfo<Base>::Uuid()));
        EXPECT_FALSE(m_context.CreateAny(VQ::VqTypeInfo<Base>::Uuid()).has_value());
        EXPECT_TRUE(m_context.FindClassId(NameCrc("Base")).empty());
        EXPECT_FALSE(m_context.IsTypeReflected(VQ::VqTypeInfo<Base>::Uuid()));
    }

    // An unregistered type takes its former names with it: left behind, they would name a removed id, and
    // the type registered again would be listed twice under each of them.
    TEST_F(SerializeContextRegistryTest, UnregisterTypeErasesItsFormerNames)
    {
        const VQ::Uuid derived = VQ::VqTypeInfo<Derived>::Uuid();
        ReflectDerived(&m_context);
        // All three types go, because ReflectDerived describes all three again below. One left
        // behind would be refused as a duplicate and show up among the asserts.
        for (const VQ::Uuid& id : { derived, VQ::VqTypeInfo<Base>::Uuid(), VQ::VqTypeInfo<Other>::Uuid() })
        {
            EXPECT_TRUE(m_context.UnregisterType(id));
        }
        EXPECT_EQ(m_context.FindClassId(NameCrc("OldDerived")), VQStd::vector<VQ::Uuid>{});
        ReflectDerived(&m_context);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(m_context.FindClassId(NameCrc("OldDerived")), VQStd::vector<VQ::Uuid>{ derived });
        EXPECT_EQ(m_context.FindClassId(NameCrc("Ancient")), VQStd::vector<VQ::Uuid>{ derived });
    }

    TEST_F(SerializeContextRegistryTest, RegisteringATypeAgainKeepsItListedOnce)
    {
        const VQ::Uuid id = VQ::Uuid::CreateName("ready-made");
        // Both rounds register under one id and one name. The second must not add a second name
        // entry, and it is not counted either: a single UnregisterType takes the type away.
        for (int i = 0; i < 2; ++i)
        {
            m_context.RegisterType(id, ClassData::CreateImpl("ReadyMade", id, nullptr, nullptr, nullptr, nullptr));
        }
        EXPECT_EQ(m_context.FindClassId(NameCrc("ReadyMade")), VQStd::vector<VQ::Uuid>{ id });
        EXPECT_TRUE(m_context.UnregisterType(id));
        EXPECT_EQ(m_context.FindClassId(NameCrc("ReadyMade")), VQStd::vector<VQ::Uuid>{});
    }

    TEST_F(SerializeContextRegistryTest, RegisteringATypeAgainLeavesTheRegisteredClassAsItWas)
    {
        // The second registration's data is dropped; what its builder is then told must not land in the
        // first registration's class, which would store every field twice and take another version.
        const VQ::Uuid id = VQ::VqTypeInfo<Base>::Uuid();
        // Round 1 describes version 1 with a Tooltip of 1, round 2 version 2 with a Tooltip of 2,
        // so a leak from the second round shows in the numbers.
        for (VQ::u32 version = 1; version <= 2; ++version)
        {
            // In the second round this still returns a builder that can be chained, but one whose
            // calls have no effect.
            m_context.RegisterType(id, ClassData::CreateImpl("Base", id, nullptr, nullptr, nullptr, nullptr))
                ->Version(version)
                ->Field("baseValue", &Base::m_baseValue)
                ->Attribute(VQ::Crc32("Tooltip"), static_cast<int>(version));
        }
        const ClassData* classData = m_context.FindClassData(id);
        ASSERT_NE(classData, nullptr);
        EXPECT_EQ(classData->m_version, 1u);
        ASSERT_EQ(classData->m_elements.size(), 1u);
        ASSERT_EQ(classData->m_elements[0].m_attributes.size(), 1u);
        EXPECT_EQ(*AttributeValue<int>(classData->m_elements[0].m_attributes, VQ::Crc32("Tooltip")), 1);
        EXPECT_TRUE(m_context.UnregisterType(id));
        EXPECT_EQ(m_context.FindClassData(id), nullptr);
    }

    //! A generic class info over a fixed class data, as template families provide.
    class TestGenericInfo : public VQ::GenericClassInfo
    {
    public:
        // Both ids are chosen by the test. When destroyed is given, the destructor adds 1 to it,
        // so the int has to outlive the info.
        TestGenericInfo(const char* name, VQ::Uuid specialized, VQ::Uuid legacy, int* destroyed = nullptr)
            : m_legacy(legacy)
            , m_destroyed(destroyed)
        {
            m_classData = ClassData::CreateImpl(name, specialized, nullptr, nullptr, nullptr, nullptr);
        }
        // Counting lets a test prove both that the info was destroyed and that it happened exactly
        // once.
        ~TestGenericInfo() override
        {
            if (m_destroyed)
            {
                ++*m_destroyed;
            }
        }
        // The class data is a member and not a copy, so its address is the same on each call and
        // it disappears together with the info. Whoever keeps the address has to let go of it
        // first.
        ClassData* GetClassData() override { return &m_classData; }
        std::size_t GetNumTemplatedArguments() override { return 0; }
        VQ::Uuid GetTemplatedTypeId(std::size_t) override { return {}; }
        // Taken from the class data, so the id the info reports and the id of its class data can't
        // drift apart.
        VQ::Uuid GetSpecializedTypeId() const override { return m_classData.m_typeId; }
        VQ::Uuid GetGenericTypeId() const override { return VQ::Uuid::CreateName("generic template"); }
        VQ::Uuid GetLegacySpecializedTypeId() const override { return m_legacy; }
        // The context gets a raw pointer to this object and an empty creation function. Whoever
        // owns the info has to remove it from the context before destroying it.
        void Reflect(SerializeContext* context) override { context->RegisterGenericClassInfo(GetSpecializedTypeId(), this, {}); }

        ClassData m_classData;
        VQ::Uuid m_legacy;
        int* m_destroyed;
    };

    // Two infos compete for one id. The test follows which of them answers as they are registered
    // and then removed one after the other.
    TEST_F(SerializeContextRegistryTest, GenericClassInfoRegistrationAndRemoval)
    {
        const VQ::Uuid id = VQ::Uuid::CreateName("vector<int>");
        const VQ::Uuid legacy = VQ::Uuid::CreateName("old vector<int>");
        TestGenericInfo first("vector<int>", id, legacy);
        TestGenericInfo second("vector<int>", id, legacy);
        // A null info has to be passed over: the lookups below find the first real info and no
        // trace of this call.
        m_context.RegisterGenericClassInfo(id, nullptr, {});
        m_context.RegisterGenericClassInfo(id, &first, [](SerializeContext*) { return std::any(5); });
        // Repeats and rivals are treated differently: registering the same info again adds
        // nothing, while another info under the same id waits behind the first.
        m_context.RegisterGenericClassInfo(id, &first, {});
        m_context.RegisterGenericClassInfo(id, &second, {});

        EXPECT_EQ(m_context.FindGenericClassInfo(id), &first);
        // The legacy id leads to the same info and the same class data as the current one, so data
        // that names the old id can still be resolved.
        EXPECT_EQ(m_context.FindGenericClassInfo(legacy), &first);
        EXPECT_EQ(m_context.FindClassData(legacy), &first.m_classData);
        // Found by its name once: a type listed twice is ambiguous to loads by name.
        EXPECT_EQ(m_context.FindClassId(NameCrc("vector<int>")), VQStd::vector<VQ::Uuid>{ id });

        // One removal is enough for an info that was registered twice, and the waiting second info
        // takes its place under both ids.
        m_context.RemoveGenericClassInfo(&first);
        EXPECT_EQ(m_context.FindGenericClassInfo(id), &second);
        EXPECT_EQ(m_context.FindClassId(NameCrc("vector<int>")), VQStd::vector<VQ::Uuid>{ id });
        // The creation function came with the first info and the second brought none, yet an any
        // can still be made: the function belongs to the id and lasts as long as some info holds
        // it.
        EXPECT_TRUE(m_context.CreateAny(id).has_value());
        EXPECT_EQ(m_context.FindGenericClassInfo(legacy), &second);

        // With the last info gone, the ids, the creation function and the name all go too.
        m_context.RemoveGenericClassInfo(&second);
        EXPECT_EQ(m_context.FindGenericClassInfo(id), nullptr);
        EXPECT_EQ(m_context.FindGenericClassInfo(legacy), nullptr);
        EXPECT_FALSE(m_context.CreateAny(id).has_value());
        EXPECT_TRUE(m_context.FindClassId(NameCrc("vector<int>")).empty());
    }

    TEST(SerializeContextDeprecatedEditTest, ADeprecatedClassTakesItsEditRecordsWithIt)
    {
        // An edit record points into its class data: the class data going (the deprecation removed) or
        // reused (deprecated again) without the record would leave the record writing into it later.
        VqTest::RecordingTrace trace;
        const VQ::Uuid id = VQ::Uuid::CreateName("long gone");
        SerializeContext context(false, true);
        VQ::EditContext& edit = *context.GetEditContext();
        // The first pass creates the deprecated class and its edit record. The second deprecates
        // the same id again, which is reported but must first clear away the old record, before a
        // new one is made.
        for (int pass = 0; pass < 2; ++pass)
        {
            context.ClassDeprecate("LongGone", id);
            // ClassInternal writes its link into the class data, while FindClassData hands out a
            // const pointer.
            auto* classData = const_cast<ClassData*>(context.FindClassData(id));
            ASSERT_NE(classData, nullptr) << pass;
            edit.ClassInternal("LongGone", classData, "Long gone", "");
            ASSERT_NE(classData->m_editData, nullptr) << pass;
        }
        // Deprecated again: the record made for the earlier deprecation is gone with its link.
        std::size_t records = 0;
        VQ::Edit::TypeVisitor counter;
        counter.m_classVisitor = [&records](const VQ::Edit::ClassData&)
        {
            ++records;
            return true;
        };
        edit.EnumerateAll(counter, VQ::Edit::VisitClasses);
        // Two records were made, one in each pass. A count of 2 would mean that the first one had
        // stayed behind without a link.
        EXPECT_EQ(records, 1u);

        context.EnableRemoveReflection();
        context.ClassDeprecate("LongGone", id);
        context.DisableRemoveReflection();
        EXPECT_EQ(context.FindClassData(id), nullptr);
        // The visitor adds to this variable through its reference, so it has to start from 0 again
        // or the old 1 would be counted along.
        records = 0;
        edit.EnumerateAll(counter, VQ::Edit::VisitClasses);
        EXPECT_EQ(records, 0u);
        // The whole list is compared: one report, from the second pass, and nothing from the
        // removal.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "This class type LongGone has already been registered" });
    }

    TEST(SerializeContextGenericEditTest, AContextWithoutTheInfoLeavesItsEditRecordAlone)
    {
        // Generic infos are shared by every context of the process; one context letting go of an info it
        // never held (as a module clean-up does for all of them) must not unlink another context's edit record,
        // which would then outlive the info and write into it when its edit context goes.
        VqTest::RecordingTrace trace;
        const VQ::Uuid id = VQ::Uuid::CreateName("vector<short>");
        SerializeContext holder(false, true);
        SerializeContext other(false, true);
        // On the heap, so that the test can destroy the info while both contexts are still alive.
        auto info = std::make_unique<TestGenericInfo>("vector<short>", id, id);
        holder.RegisterGenericClassInfo(id, info.get(), {});
        holder.GetEditContext()->ClassInternal("vector<short>", info->GetClassData(), "Shorts", "");
        const VQ::Edit::ClassData* record = info->GetClassData()->m_editData;
        ASSERT_NE(record, nullptr);

        // The info was registered with holder alone, so here there is nothing to remove: the link,
        // the record and holder's lookup stay as they were.
        other.RemoveGenericClassInfo(info.get());
        EXPECT_EQ(info->GetClassData()->m_editData, record);
        EXPECT_EQ(holder.FindGenericClassInfo(id), info.get());

        // The context that really holds the info clears the link before it lets go, so the info
        // can be destroyed next with no record left pointing into it.
        holder.RemoveGenericClassInfo(info.get());
        EXPECT_EQ(info->GetClassData()->m_editData, nullptr);
        EXPECT_EQ(holder.FindGenericClassInfo(id), nullptr);
        info.reset();
        EXPECT_TRUE(trace.Asserts().empty());
    }

    //! The names of a context's edit records of the class data, in the order the edit context keeps them.
    std::vector<std::string> EditRecordNames(const SerializeContext& context, const ClassData* classData)
    {
        std::vector<std::string> names;
        // After DestroyEditContext this pointer is null and the list stays empty, which a caller
        // reads as "no records left". The cast is for GetEditContext, which is called here on a
        // context passed as const.
        if (const VQ::EditContext* edit = const_cast<SerializeContext&>(context).GetEditContext())
        {
            VQ::Edit::TypeVisitor visitor;
            visitor.m_classVisitor = [&](const VQ::Edit::ClassData& record)
            {
                // An edit context may hold records of other classes too; the address of the class
                // data picks out the ones asked for.
                if (record.m_classData == classData)
                {
                    // Copied into a string, so the list stays usable after the record is gone.
                    names.emplace_back(record.m_name);
                }
                return true;
            };
            edit->EnumerateAll(visitor, VQ::Edit::VisitClasses);
        }
        return names;
    }

    TEST(SerializeContextGenericEditTest, EachContextKeepsItsEditRecordWhateverTheOtherDoes)
    {
        // Two contexts hold one shared info, each with an edit record of its own. Whatever one of them does to
        // its record, the class data's link (and its field's) must go to a living record, the other context's
        // once the first one's is gone, and the other's record must stay bound until its own context lets go.
        struct Case
        {
            const char* m_name;
            bool m_firstLetsGo; //!< else the context that reflected second lets go
            bool m_destroysEditContext; //!< else it removes the info
        };
        // Two contexts times two ways of letting go. The cases in which the second context goes
        // are the telling ones, because the class data is linked to its record at that moment.
        const Case cases[] = {
            { "the first destroys its edit context", true, true },
            { "the second destroys its edit context", false, true },
            { "the first removes the info", true, false },
            { "the second removes the info", false, false },
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            VqTest::RecordingTrace trace;
            const VQ::Uuid id = VQ::Uuid::CreateName("vector<short>");
            auto info = std::make_unique<TestGenericInfo>("vector<short>", id, id);
            ClassData* classData = info->GetClassData();
            // A field of its own gives the class data a second kind of link to follow. The
            // reference stays good because no further element is added.
            VQ::Serialize::ClassElement& field = classData->m_elements.emplace_back();
            field.m_name = "first";
            field.m_nameCrc = NameCrc("first");
            SerializeContext contexts[2] = { SerializeContext(false, true), SerializeContext(false, true) };
            const char* const names[2] = { "first's", "second's" };
            const VQ::Edit::ClassData* records[2] = {};
            const VQ::Edit::ElementData* elements[2] = {};
            for (int i = 0; i < 2; ++i)
            {
                contexts[i].RegisterGenericClassInfo(id, info.get(), {});
                // Both contexts describe the same class data, and each call points the link to its
                // own new record. The names differ so that the records can be told apart later.
                auto builder = contexts[i].GetEditContext()->ClassInternal("vector<short>", classData, names[i], "");
                builder->DataElementInternal(VQ::Crc32("Default"), id, 0, "First", "", nullptr);
                // Noted down in each round, because the next round redirects both links to the
                // other context's records.
                records[i] = classData->m_editData;
                elements[i] = field.m_editData;
                ASSERT_NE(records[i], nullptr);
                ASSERT_NE(elements[i], nullptr);
            }
            EXPECT_EQ(classData->m_editData, records[1]) << "the newest record is the one linked";

            // With m_firstLetsGo true, context 0 goes and 1 stays, so the links have to remain on
            // records[1]. With it false, 1 goes and 0 stays, and the links must return to the
            // older records[0].
            const int goes = testCase.m_firstLetsGo ? 0 : 1;
            const int stays = 1 - goes;
            if (testCase.m_destroysEditContext)
            {
                contexts[goes].DestroyEditContext();
            }
            else
            {
                contexts[goes].RemoveGenericClassInfo(info.get());
            }
            // Holds for both ways of letting go: the link names the record that is left, whichever
            // of the two was made last.
            EXPECT_EQ(classData->m_editData, records[stays]);
            EXPECT_EQ(field.m_editData, elements[stays]);
            // The context that let go keeps no record of this class data, be it because the edit
            // context itself is gone or because the info was removed.
            EXPECT_TRUE(EditRecordNames(contexts[goes], classData).empty());
            EXPECT_EQ(EditRecordNames(contexts[stays], classData), std::vector<std::string>{ names[stays] });

            // The context that stays lets go in turn: nothing links to a record any more, and no record of either
            // context points into the info's class data, which goes next.
            contexts[stays].RemoveGenericClassInfo(info.get());
            EXPECT_EQ(classData->m_editData, nullptr);
            EXPECT_EQ(field.m_editData, nullptr);
            EXPECT_TRUE(EditRecordNames(contexts[stays], classData).empty());
            // In the two cases that destroyed an edit context, this context still holds the info
            // and gives it up here. In the other two it has already done so, and the repeated
            // removal must do nothing.
            contexts[goes].RemoveGenericClassInfo(info.get());
            // Destroyed while both contexts still live: their own teardown comes later and must
            // not reach into this info.
            info.reset();
            EXPECT_TRUE(trace.Asserts().empty());
        }
    }

    // Follows one info through a module's list: added, registered with a context, and finally
    // destroyed by the module itself.
    TEST(GlobalGenericClassInfoTest, CleanupRemovesInfosFromContextsThenDestroysThem)
    {
        VqTest::RecordingTrace trace;
        VQ::Serialize::GlobalGenericClassInfo module;
        int destroyed = 0;
        const VQ::Uuid id = VQ::Uuid::CreateName("list<float>");
        // Made with a plain new because the module takes it over: Cleanup destroys it, and the
        // test must not delete it.
        auto* info = new TestGenericInfo("list<float>", id, id, &destroyed);
        module.AddGenericClassInfo(info);
        // Adding null and removing an id that was not added are each reported as an error, hence
        // the count of 2, and the info already in the list stays.
        module.AddGenericClassInfo(nullptr);
        module.RemoveGenericClassInfo(VQ::Uuid());
        EXPECT_EQ(trace.Messages("error").size(), 2u);
        EXPECT_EQ(module.FindGenericClassInfo(id), info);

        SerializeContext context(false, false);
        // Makes the context known to the module, which is how Cleanup can reach it. The info is
        // still registered with the context separately on the next line.
        module.RegisterSerializeContext(&context);
        context.RegisterGenericClassInfo(id, info, {});
        ASSERT_EQ(context.FindGenericClassInfo(id), info);

        // The info must leave the known contexts before it is destroyed, or their lookups would
        // return a pointer to a dead object.
        module.Cleanup();
        // Exactly 1: the info was destroyed, and not a second time.
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(context.FindGenericClassInfo(id), nullptr);
        EXPECT_EQ(module.FindGenericClassInfo(id), nullptr);
    }

    TEST(SerializeContextManagerTest, EntryPointsReflectAndUnreflectThroughTheManager)
    {
        VqTest::RecordingTrace trace;
        VQ::ReflectionManager manager;
        // Ownership of the context moves into the manager, so the test gets at it through
        // GetReflectContext afterwards.
        manager.AddReflectContext(std::make_unique<SerializeContext>(false, false));
        // The manager calls the function with its context; Unreflect below calls the same function
        // again with the context in removal mode.
        manager.Reflect(&ReflectDerived);
        auto* context = manager.GetReflectContext<SerializeContext>();
        ASSERT_NE(context, nullptr);
        EXPECT_TRUE(context->IsTypeReflected(VQ::VqTypeInfo<Derived>::Uuid()));
        manager.Unreflect(&ReflectDerived);
        EXPECT_FALSE(context->IsTypeReflected(VQ::VqTypeInfo<Derived>::Uuid()));
        // The bases were described by the same function and so go with Derived, as do its former
        // names.
        EXPECT_FALSE(context->IsTypeReflected(VQ::VqTypeInfo<Base>::Uuid()));
        EXPECT_TRUE(context->FindClassId(NameCrc("OldDerived")).empty());
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST_F(SerializeContextRegistryTest, BuildersChangeNothingWhileRemoving)
    {
        ReflectDerived(&m_context);
        m_context.EnableRemoveReflection();
        // In removal mode Class takes the type away and returns a builder whose later calls have
        // no effect; a Field or Version that still did something would be working on class data
        // that is gone.
        m_context.Class<Other>()->Version(9)->Field("x", &Other::m_other)->Attribute(VQ::Crc32("a"), 1); // removes Other
        m_context.DisableRemoveReflection();
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Other>::Uuid()), nullptr);
        // Removing one base does not touch the other: Base keeps its one field.
        EXPECT_EQ(m_context.FindClassData(VQ::VqTypeInfo<Base>::Uuid())->m_elements.size(), 1u);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace SerializeContextRegistryTests

// The look-up cache of readers: the context's answers, and none of a class that has gone.
namespace ClassLookupCacheTests
{
    using VQ::SerializeContext;
    using VQ::Uuid;
    using VQ::Serialize::ClassLookupCache;
    using VQ::Serialize::NameCrc;

    // The class that the lookup tests remove and replace while a cache still remembers it.
    struct Leaf
    {
        VQ_TYPE_INFO(Leaf, "{6A0E4C9B-1F52-4D77-8E3A-5B9C2D1E0F01}")
        int m_value = 0;
    };
    // The same type id as Leaf: a class that replaces it.
    struct LeafReplacement
    {
        VQ_TYPE_INFO(LeafReplacement, "{6A0E4C9B-1F52-4D77-8E3A-5B9C2D1E0F01}")
        float m_weight = 0.0f;
    };
    // Holder has a field of this type, but no Enum() description is made for it, so a lookup of
    // its id should end at int.
    enum class Mode : int
    {
        On = 1,
    };
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::Uuid::CreateString("{6A0E4C9B-1F52-4D77-8E3A-5B9C2D1E0F02}"); }
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Mode>) { return VQ::TypeNameString("Mode"); }
    // Describing the vector member brings its specialization into the context, and with it a type
    // that is found through a generic info and not as a plain class.
    struct Holder
    {
        VQ_TYPE_INFO(Holder, "{6A0E4C9B-1F52-4D77-8E3A-5B9C2D1E0F03}")
        VQStd::vector<Leaf> m_leaves;
        Mode m_mode = Mode::On;
    };

    // Used twice: to describe Leaf in SetUp and, with removal enabled, to take it away again.
    void ReflectLeaf(SerializeContext& context)
    {
        context.Class<Leaf>()->Field("value", &Leaf::m_value);
    }

    class ClassLookupCacheTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ReflectLeaf(m_context);
            m_context.Class<Holder>()->Field("leaves", &Holder::m_leaves)->Field("mode", &Holder::m_mode);
        }

        // The built-in types are switched on, so int is there for Mode to resolve to and for the
        // fields of Leaf.
        SerializeContext m_context{ true, false };
    };

    // Takes the context's own answer as the measure for each kind of lookup, so the cache may be
    // quicker but not different.
    TEST_F(ClassLookupCacheTest, AnswersAsTheContextDoes)
    {
        const VQ::Serialize::ClassData* holder = m_context.FindClassData(VQ::VqTypeInfo<Holder>::Uuid());
        ASSERT_NE(holder, nullptr);
        const Uuid vectorId = VQ::SerializeGenericTypeInfo<VQStd::vector<Leaf>>::GetClassTypeId();
        const Uuid legacyVectorId = VQ::SerializeGenericTypeInfo<VQStd::vector<Leaf>>::GetGenericInfo()->GetLegacySpecializedTypeId();
        // If the two ids were equal, the legacy row below would just repeat the row before it.
        ASSERT_NE(legacyVectorId, vectorId);
        struct Case
        {
            const char* m_name;
            // The three values that make up a lookup: the type id, and optionally the class in
            // which the type was met and the name hash of the member. Without a parent the hash is
            // 0.
            Uuid m_typeId;
            const VQ::Serialize::ClassData* m_parent;
            VQ::u32 m_nameCrc;
        };
        const Case cases[] = {
            { "a registered class", VQ::VqTypeInfo<Leaf>::Uuid(), nullptr, 0 },
            { "a registered class met as a member", VQ::VqTypeInfo<Leaf>::Uuid(), holder, NameCrc("leaves") },
            { "a vector specialization found through its member", vectorId, holder, NameCrc("leaves") },
            { "a vector specialization without a parent", vectorId, nullptr, 0 },
            { "a vector specialization by its legacy id", legacyVectorId, nullptr, 0 },
            { "an enum, by its underlying type", VQ::VqTypeInfo<Mode>::Uuid(), holder, NameCrc("mode") },
            { "an unknown id", Uuid::CreateString("{6A0E4C9B-1F52-4D77-8E3A-5B9C2D1E0FFF}"), holder, NameCrc("nothing") },
        };
        // One cache serves both rounds; a new one in each would have nothing to remember.
        ClassLookupCache cache(m_context);
        for (int round = 0; round < 2; ++round) // the second round is answered from what the first remembered
        {
            for (const Case& c : cases)
            {
                EXPECT_EQ(cache.FindClassData(c.m_typeId, c.m_parent, c.m_nameCrc), m_context.FindClassData(c.m_typeId, c.m_parent, c.m_nameCrc))
                    << c.m_name << " " << round;
                EXPECT_EQ(cache.FindGenericClassInfo(c.m_typeId), m_context.FindGenericClassInfo(c.m_typeId)) << c.m_name << " " << round;
            }
        }
        // The comparisons above would also pass if both sides were null. These two lines make sure
        // that the vector is really found.
        EXPECT_NE(cache.FindClassData(vectorId, holder, NameCrc("leaves")), nullptr);
        EXPECT_NE(cache.FindGenericClassInfo(vectorId), nullptr);
    }

    TEST_F(ClassLookupCacheTest, AClassRemovedOrReplacedIsNeverAnsweredFromMemory)
    {
        ClassLookupCache cache(m_context);
        const Uuid id = VQ::VqTypeInfo<Leaf>::Uuid();
        // Puts the class into the cache's memory first; without this the later lookups would prove
        // nothing about stale answers.
        ASSERT_NE(cache.FindClassData(id), nullptr);
        EXPECT_STREQ(cache.FindClassData(id)->m_name, "Leaf");

        m_context.EnableRemoveReflection();
        ReflectLeaf(m_context);
        m_context.DisableRemoveReflection();
        // The cache was not told of the removal, yet it may not hand out the old pointer, which
        // now leads to freed class data.
        EXPECT_EQ(cache.FindClassData(id), nullptr);

        // Another class under the same id: its own data, whatever address it got.
        m_context.Class<LeafReplacement>()->Field("weight", &LeafReplacement::m_weight);
        // The last answer for this id was null, so the cache must also notice that a class has
        // appeared.
        const VQ::Serialize::ClassData* replacement = cache.FindClassData(id);
        ASSERT_NE(replacement, nullptr);
        EXPECT_EQ(replacement, m_context.FindClassData(id));
        // Name and field are checked besides the pointer, because new class data may land at the
        // address of the old one.
        EXPECT_STREQ(replacement->m_name, "LeafReplacement");
        ASSERT_EQ(replacement->m_elements.size(), 1u);
        EXPECT_EQ(replacement->m_elements[0].m_nameCrc, NameCrc("weight"));

        // Deprecation replaces the class data too.
        EXPECT_TRUE(m_context.UnregisterType(id));
        // Empties the id once more, so the deprecation that follows meets no live class and is
        // accepted.
        EXPECT_EQ(cache.FindClassData(id), nullptr);
        m_context.ClassDeprecate("Leaf", id);
        ASSERT_NE(cache.FindClassData(id), nullptr);
        EXPECT_TRUE(cache.FindClassData(id)->IsDeprecated());
    }

    TEST_F(ClassLookupCacheTest, GenericInfosRegisteredOrRemovedAreSeen)
    {
        ClassLookupCache cache(m_context);
        const Uuid vectorId = VQ::SerializeGenericTypeInfo<VQStd::vector<float>>::GetClassTypeId();
        // Asks before anything is registered, so that "not found" is what the cache may remember.
        // That answer must not stick once the info arrives.
        EXPECT_EQ(cache.FindGenericClassInfo(vectorId), nullptr);
        EXPECT_EQ(cache.FindClassData(vectorId), nullptr);

        VQ::GenericClassInfo* info = VQ::SerializeGenericTypeInfo<VQStd::vector<float>>::GetGenericInfo();
        ASSERT_NE(info, nullptr);
        // Registers the info with the context behind the cache's back; the cache gets no call of
        // its own.
        info->Reflect(&m_context);
        EXPECT_EQ(cache.FindGenericClassInfo(vectorId), info);
        EXPECT_EQ(cache.FindClassData(vectorId), info->GetClassData());

        // Now the other way round: a remembered info must not be returned after the context has
        // let go of it.
        m_context.RemoveGenericClassInfo(info);
        EXPECT_EQ(cache.FindGenericClassInfo(vectorId), nullptr);
        EXPECT_EQ(cache.FindClassData(vectorId), m_context.FindClassData(vectorId));
    }
} // namespace ClassLookupCacheTests
