/*
 * Checks that the fingerprint of reflected types changes with what is stored and stays the same
 * otherwise. The comparisons mostly build a fresh serialize context, reflect the classes in one
 * particular way, and compare the resulting number with that of another reflection. The component
 * test also changes a component's static service lists between two fingerprints, and checks that
 * the gathering calls reach the types nested in its fields.
 */
#include <VqToolsFramework/Fingerprinting/TypeFingerprinter.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::Fingerprinting::TypeCollection;
    using VqToolsFramework::Fingerprinting::TypeFingerprint;
    using VqToolsFramework::Fingerprinting::TypeFingerprinter;

    // Variants of one stored class: the same type id, reflected differently.
#define VQ_FINGERPRINT_VARIANT(Name)                                                                                                         \
    struct Name                                                                                                                                \
    {                                                                                                                                          \
        VQ_TYPE_INFO(Name, "{6B1A0F4E-2D3C-4B5A-9E8F-7D6C5B4A3F2E}");                                                                          \
        int m_a = 0;                                                                                                                           \
        float m_b = 0;                                                                                                                         \
    };
    // Both structs carry the same type id and the same members and differ in the C++ name alone.
    // Because they share the id, each is reflected in a context of its own.
    VQ_FINGERPRINT_VARIANT(Record)
    VQ_FINGERPRINT_VARIANT(RenamedClass)
#undef VQ_FINGERPRINT_VARIANT

    struct Holder
    {
        VQ_TYPE_INFO(Holder, "{1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F}");
        Record m_record;
    };

    // A component whose service lists are static data, so a test can change what the same class
    // reports between two fingerprints. Its field leads through Holder and Record down to int, a
    // chain the gathering calls have to follow.
    class Provider : public VQ::Component
    {
    public:
        VQ_COMPONENT(Provider, "{9A8B7C6D-5E4F-4A3B-2C1D-0E9F8A7B6C5D}", VQ::Component);
        static void Reflect(VQ::ReflectContext*) {}
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided) { provided = s_provided; }
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required) { required = s_required; }
        void Activate() override {}
        void Deactivate() override {}
        Holder m_holder;
        static inline VQ::ComponentDescriptor::DependencyArrayType s_provided;
        static inline VQ::ComponentDescriptor::DependencyArrayType s_required;
    };

    const VQ::Uuid RecordId = VQ::VqTypeInfo<Record>::Uuid();

    // Takes the fingerprint of T's id under one reflection. The context is new for each call, so
    // the same type id can be reflected differently each time. The reflection runs before the
    // fingerprinter is made, so the types are there however early it reads them.
    template<class T>
    TypeFingerprint FingerprintOf(const std::function<void(VQ::SerializeContext&)>& reflect)
    {
        VQ::SerializeContext context;
        reflect(context);
        TypeFingerprinter fingerprinter(context);
        return fingerprinter.GenerateFingerprintForAllTypes({ VQ::VqTypeInfo<T>::Uuid() });
    }

    TEST(TypeFingerprinter, ChangesWithTheStoredFormOnly)
    {
        const auto base = [](VQ::SerializeContext& c) { c.Class<Record>()->Version(1)->Field("a", &Record::m_a)->Field("b", &Record::m_b); };
        const TypeFingerprint original = FingerprintOf<Record>(base);
        // Zero is what an empty set of types gives, so a reflected type must give something else.
        EXPECT_NE(original, 0u);
        struct Variant
        {
            const char* m_change;
            std::function<void(VQ::SerializeContext&)> m_reflect;
        };
        // Each row departs from the base in one point. For the field type, a keeps its name and
        // place but is bound to the float member instead of the int; the non-ASCII name is a
        // single byte above 127.
        const Variant changed[] = {
            { "field renamed", [](VQ::SerializeContext& c) { c.Class<Record>()->Version(1)->Field("x", &Record::m_a)->Field("b", &Record::m_b); } },
            { "fields reordered", [](VQ::SerializeContext& c) { c.Class<Record>()->Version(1)->Field("b", &Record::m_b)->Field("a", &Record::m_a); } },
            { "version bumped", [](VQ::SerializeContext& c) { c.Class<Record>()->Version(2)->Field("a", &Record::m_a)->Field("b", &Record::m_b); } },
            { "field type", [](VQ::SerializeContext& c) { c.Class<Record>()->Version(1)->Field("a", &Record::m_b)->Field("b", &Record::m_b); } },
            { "non-ASCII name", [](VQ::SerializeContext& c) { c.Class<Record>()->Version(1)->Field("\xE9", &Record::m_a)->Field("b", &Record::m_b); } },
        };
        for (const Variant& variant : changed)
        {
            EXPECT_NE(FingerprintOf<Record>(variant.m_reflect), original) << variant.m_change;
        }
        // Another class name for the same type id keeps the fingerprint.
        EXPECT_EQ(FingerprintOf<RenamedClass>(
                      [](VQ::SerializeContext& c) { c.Class<RenamedClass>()->Version(1)->Field("a", &RenamedClass::m_a)->Field("b", &RenamedClass::m_b); }),
            original);
    }

    TEST(TypeFingerprinter, ComponentServicesCountByListNotByOrder)
    {
        VQ::ComponentDescriptor* descriptor = Provider::CreateDescriptor();
        const auto reflect = [](VQ::SerializeContext& c)
        {
            c.Class<Record>()->Version(1)->Field("a", &Record::m_a);
            c.Class<Holder>()->Field("record", &Holder::m_record);
            c.Class<Provider, VQ::Component>()->Field("holder", &Provider::m_holder);
        };
        Provider::s_provided = { VQ::Crc32(1u), VQ::Crc32(2u) };
        const TypeFingerprint provides = FingerprintOf<Provider>(reflect);
        Provider::s_provided = { VQ::Crc32(2u), VQ::Crc32(1u) };
        EXPECT_EQ(FingerprintOf<Provider>(reflect), provides);
        // Service 2 moves from the provided to the required list. The two lists together still
        // hold 1 and 2, so a fingerprint that pooled them would come out the same.
        Provider::s_provided = { VQ::Crc32(1u) };
        Provider::s_required = { VQ::Crc32(2u) };
        EXPECT_NE(FingerprintOf<Provider>(reflect), provides);
        Provider::s_required.clear();

        VQ::SerializeContext context;
        reflect(context);
        TypeFingerprinter fingerprinter(context);
        // Starts from the component and follows the fields: Provider holds Holder, Holder holds
        // Record, Record holds an int.
        const TypeCollection reachable = fingerprinter.GatherAllTypesForComponents();
        for (const VQ::Uuid& id : { VQ::VqTypeInfo<Provider>::Uuid(), VQ::VqTypeInfo<Holder>::Uuid(), RecordId, VQ::VqTypeInfo<int>::Uuid() })
        {
            EXPECT_EQ(reachable.count(id), 1u) << id.ToString<std::string>();
        }

        Provider component;
        TypeCollection inObject;
        fingerprinter.GatherAllTypesInObject(&component, VQ::VqTypeInfo<Provider>::Uuid(), inObject);
        EXPECT_EQ(inObject.count(RecordId), 1u);
        EXPECT_EQ(fingerprinter.GenerateFingerprintForAllTypesInObject(&component, VQ::VqTypeInfo<Provider>::Uuid()),
            fingerprinter.GenerateFingerprintForAllTypes(inObject));
        // Released last, after the fingerprinter's final use. The checks above do not leave the
        // test when they fail, so this line is still reached.
        descriptor->ReleaseDescriptor();
    }

    TEST(TypeFingerprinter, SetsFoldInAnOrderOfTheirOwn)
    {
        VQ::SerializeContext context;
        context.Class<Record>()->Version(1)->Field("a", &Record::m_a);
        context.Class<Holder>()->Field("record", &Holder::m_record);
        TypeFingerprinter fingerprinter(context);
        // The same two ids go in in opposite orders; whatever order the collections then walk them
        // in, the number has to be the same.
        TypeCollection forward;
        forward.insert(RecordId);
        forward.insert(VQ::VqTypeInfo<Holder>::Uuid());
        TypeCollection backward;
        backward.insert(VQ::VqTypeInfo<Holder>::Uuid());
        backward.insert(RecordId);
        EXPECT_EQ(fingerprinter.GenerateFingerprintForAllTypes(forward), fingerprinter.GenerateFingerprintForAllTypes(backward));
        EXPECT_EQ(fingerprinter.GenerateFingerprintForAllTypes({}), 0u);
        // An id that was never reflected in this context is still accepted, and must not give the
        // number of the known types.
        EXPECT_NE(fingerprinter.GenerateFingerprintForAllTypes({ VQ::Uuid::CreateName("unknown") }), fingerprinter.GenerateFingerprintForAllTypes(forward));
    }
} // namespace
