/*
 * Checks the class info that serialization builds for template instantiations such as vectors,
 * maps, variants and smart pointers. The tests get that info through InfoOf and compare its ids,
 * argument counts and class data with expected values. One test pushes a map's info into a
 * SerializeContext and takes it out again, and the last one calls the instance factories directly.
 * Part serves as element or pointee in most of them, while AbstractPart is there for the factory
 * that must refuse.
 */
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VQ::GenericClassInfo;
    using VQ::SerializeGenericTypeInfo;
    using VQ::Uuid;
    using VQ::VqTypeInfo;

    struct Part
    {
        VQ_TYPE_INFO(Part, "{5C0A7E11-2D3B-4E8F-A1B2-C3D4E5F60701}")
        int m_id = 0;
    };

    // The pure virtual Id keeps this type from being instantiated, which the factory test needs
    // for its refused Create.
    struct AbstractPart
    {
        VQ_TYPE_INFO(AbstractPart, "{5C0A7E11-2D3B-4E8F-A1B2-C3D4E5F60702}")
        virtual ~AbstractPart() = default;
        virtual int Id() const = 0;
    };

    // Gives the info object for T itself, not a copy, so tests can compare addresses to tell
    // whether two lookups share one object.
    template<class T>
    GenericClassInfo* InfoOf()
    {
        return SerializeGenericTypeInfo<T>::GetGenericInfo();
    }

    TEST(StdGenericClassInfo, OneInfoPerInstantiationAndModule)
    {
        GenericClassInfo* first = InfoOf<VQStd::vector<Part>>();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(InfoOf<VQStd::vector<Part>>(), first);
        EXPECT_NE(InfoOf<VQStd::list<Part>>(), first);
        EXPECT_EQ(first->GetClassData()->m_typeId, VqTypeInfo<VQStd::vector<Part>>::Uuid());
        EXPECT_EQ(std::string(first->GetClassData()->m_name), "VQStd::vector<Part, VQStd::allocator>");
        EXPECT_EQ(first->GetClassData()->m_factory, VQ::Internal::NullFactory::GetInstance());

        // A separate GlobalGenericClassInfo plays the part of a second module: it makes its own
        // info object, yet both objects must agree on the specialized id.
        VQ::Serialize::GlobalGenericClassInfo otherModule;
        GenericClassInfo* own = otherModule.CreateGenericClassInfo<VQStd::vector<Part>>();
        EXPECT_NE(own, first);
        EXPECT_EQ(own->GetSpecializedTypeId(), first->GetSpecializedTypeId());
    }

    TEST(StdGenericClassInfo, SpecializedAndLegacyIds)
    {
        GenericClassInfo* pointers = InfoOf<VQStd::vector<Part*>>();
        GenericClassInfo* values = InfoOf<VQStd::vector<Part>>();
        EXPECT_NE(pointers->GetSpecializedTypeId(), pointers->GetLegacySpecializedTypeId());
        EXPECT_NE(values->GetSpecializedTypeId(), values->GetLegacySpecializedTypeId());
        EXPECT_NE(pointers->GetSpecializedTypeId(), values->GetSpecializedTypeId());
        // The pointer is stripped from the argument: Part* reports the id of Part, although the
        // two vectors have different specialized ids.
        EXPECT_EQ(pointers->GetTemplatedTypeId(0), VqTypeInfo<Part>::Uuid());
        // A vector accepts its legacy and generic ids as its own but not its element's id. A
        // shared_ptr differs, as it accepts the id of its pointee.
        EXPECT_TRUE(values->CanStoreType(values->GetLegacySpecializedTypeId()));
        EXPECT_TRUE(values->CanStoreType(values->GetGenericTypeId()));
        EXPECT_FALSE(values->CanStoreType(VqTypeInfo<Part>::Uuid()));
        EXPECT_TRUE(InfoOf<VQStd::shared_ptr<Part>>()->CanStoreType(VqTypeInfo<Part>::Uuid()));
        EXPECT_EQ(InfoOf<VQStd::list<int>>()->GetLegacySpecializedTypeId(), InfoOf<VQStd::list<int>>()->GetSpecializedTypeId());
    }

    TEST(StdGenericClassInfo, TemplatedArgumentsAndGenericIds)
    {
        struct Case
        {
            const char* m_kind;
            GenericClassInfo* m_info;
            std::size_t m_arguments;
            const char* m_genericId;
        };
        // The tuple row is the odd one: three element types count as 1 templated argument, whereas
        // the variant's three alternatives count as 3.
        const Case cases[] = {
            { "vector", InfoOf<VQStd::vector<int>>(), 1, "{2BADE35A-6F1B-4698-B2BC-3373D010020C}" },
            { "tuple", InfoOf<std::tuple<int, float, double>>(), 1, "{F98DF943-F870-4FE2-B6A9-3E8BC5861782}" },
            { "map", InfoOf<VQStd::map<int, float>>(), 2, "{DB825311-453D-45C8-B07F-B9CD9A32ACB4}" },
            { "variant", InfoOf<VQStd::variant<int, float, bool>>(), 3, "{12E371FD-AF57-44A7-9329-9BCA6E6F4158}" },
            { "unique", InfoOf<VQStd::unique_ptr<Part>>(), 1, "{D37DF835-5B18-4F9E-9C8F-03B967483080}" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_kind);
            EXPECT_EQ(c.m_info->GetNumTemplatedArguments(), c.m_arguments);
            EXPECT_EQ(c.m_info->GetGenericTypeId(), Uuid::CreateString(c.m_genericId));
        }
    }

    TEST(StdGenericClassInfo, ReflectingAMapRegistersItsPairAndKeyWrapper)
    {
        using Map = VQStd::unordered_map<int, VQStd::vector<Part>>;
        VQ::SerializeContext context;
        GenericClassInfo* map = InfoOf<Map>();
        // One call on the map must also register what it is built from: the pair, the wrapper
        // around the int key, and the mapped vector.
        map->Reflect(&context);
        EXPECT_EQ(context.FindGenericClassInfo(VqTypeInfo<Map>::Uuid()), map);
        EXPECT_NE(context.FindGenericClassInfo(VqTypeInfo<std::pair<int, VQStd::vector<Part>>>::Uuid()), nullptr);
        EXPECT_NE(context.FindGenericClassInfo(VqTypeInfo<VQ::Internal::RValueToLValueWrapper<int>>::Uuid()), nullptr);
        EXPECT_NE(context.FindGenericClassInfo(VqTypeInfo<VQStd::vector<Part>>::Uuid()), nullptr);
        EXPECT_NE(context.FindClassData(VqTypeInfo<Map>::Uuid()), nullptr);

        map->Reflect(nullptr);
        // While removal is enabled, the same Reflect call unregisters instead of adding, so this
        // has to come after the lookups above.
        context.EnableRemoveReflection();
        map->Reflect(&context);
        context.DisableRemoveReflection();
        EXPECT_EQ(context.FindGenericClassInfo(VqTypeInfo<Map>::Uuid()), nullptr);
    }

    TEST(StdGenericClassInfo, ContainersAndAbstractClassesAreNotCreatedAlone)
    {
        // Must exist before the Create calls, as each of the two refusals is expected to leave one
        // report.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(InfoOf<VQStd::vector<int>>()->GetClassData()->m_factory->Create("vector"), nullptr);
        EXPECT_EQ(VQ::Serialize::InstanceFactory<AbstractPart>::GetInstance().Create("AbstractPart"), nullptr);
        const auto reports = trace.Reports();
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].m_kind, "assert");
        EXPECT_EQ(reports[1].m_message, "Can't instantiate abstract classs AbstractPart");

        // Create hands back an untyped pointer, so the object goes back to the same factory for
        // destruction. Destroy must also accept null.
        auto& factory = VQ::Serialize::InstanceFactory<Part>::GetInstance();
        void* made = factory.Create("Part");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(static_cast<Part*>(made)->m_id, 0);
        factory.Destroy(made);
        factory.Destroy(nullptr);
    }
} // namespace
