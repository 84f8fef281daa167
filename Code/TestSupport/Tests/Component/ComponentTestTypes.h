/*
 * Supplies component types whose declared services form the cases a dependency sort has to handle:
 * plain providers, required and optional links, exclusions, cycles and repeated services. A macro
 * generates these types on top of RecordingComponent, whose lifecycle calls append lines to the
 * log that ComponentLog returns. TestDescriptors creates their descriptors and holds them for its
 * own lifetime, so it has to outlive whatever uses those descriptors. A test then compares the log
 * with the order it expects.
 */
#pragma once
// Small components for entity, sort and application tests. Each records its
// activation and deactivation in one shared log by its type name; the
// services they declare are named by single letters.

#include <VqCore/Component/Component.h>

#include <string>
#include <vector>

//! Declares, where it is used, a component type with no behaviour of its own, for tests
//! that only need distinct reflected types.
#define VQTEST_PLAIN_COMPONENT(Name, Uuid)          \
    class Name : public VQ::Component               \
    {                                               \
    public:                                         \
        VQ_COMPONENT(Name, Uuid, VQ::Component);    \
        static void Reflect(VQ::ReflectContext*) {} \
        void Activate() override {}                 \
        void Deactivate() override {}               \
    }

namespace VqTest
{
    // One log for the whole test program, even when several source files include this header,
    // because the function is inline and its static is shared. Nothing here empties it: a test
    // that checks the whole log has to clear it through the returned reference first, or it also
    // sees the entries of earlier tests.
    inline std::vector<std::string>& ComponentLog()
    {
        static std::vector<std::string> s_log;
        return s_log;
    }

    // Base of the service components. An entry is the call's name, a space and the type name, so
    // activating a ProvidesA adds "activate ProvidesA". Init is logged as well, which lets a test
    // check that it came before activation.
    class RecordingComponent : public VQ::Component
    {
    public:
        VQ_RTTI(RecordingComponent, "{5A0B1C2D-0000-4000-8000-000000000001}", VQ::Component)

        void Init() override { ComponentLog().push_back(std::string("init ") + RTTI_GetTypeName()); }
        void Activate() override { ComponentLog().push_back(std::string("activate ") + RTTI_GetTypeName()); }
        void Deactivate() override { ComponentLog().push_back(std::string("deactivate ") + RTTI_GetTypeName()); }
        // The generated components inherit this empty function, so they need no Reflect of their
        // own.
        static void Reflect(VQ::ReflectContext*) {}
        //! Gives the id an entity would draw.
        void SetTestId(VQ::ComponentId id) { m_id = id; }
    };

    using Services = VQ::ComponentDescriptor::DependencyArrayType;

// Each argument after the id is a string in which every letter is one service, identified by the
// CRC of that single character; the loop stops at the terminating null, so "" declares none.
// RequiresBProvidesC, for example, passes "C" as provided and "B" as required. "AA" adds the same
// service twice, which is the point of DuplicateProvider. CycleX and CycleY require each other's
// service, while CycleZ and CycleW only hang on to that cycle from outside. The expansion ends
// with its own semicolon, so the uses below have none.
#define VQTEST_SERVICE_COMPONENT(Name, Id, provided, dependent, required, incompatible)        \
    class Name : public RecordingComponent                                                    \
    {                                                                                         \
    public:                                                                                   \
        VQ_COMPONENT(Name, Id, RecordingComponent)                                            \
        static void GetProvidedServices(Services& s) { Add(s, provided); }                    \
        static void GetDependentServices(Services& s) { Add(s, dependent); }                  \
        static void GetRequiredServices(Services& s) { Add(s, required); }                    \
        static void GetIncompatibleServices(Services& s) { Add(s, incompatible); }            \
                                                                                              \
    private:                                                                                  \
        static void Add(Services& s, const char* letters)                                     \
        {                                                                                     \
            for (const char* c = letters; *c; ++c)                                            \
            {                                                                                 \
                s.push_back(VQ::Crc32(std::string_view(c, 1)));                               \
            }                                                                             \
        }                                                                                     \
    };

    // Type ids are chosen so that their order is the order of the names' letters.
    VQTEST_SERVICE_COMPONENT(ProvidesA, "{10000000-0000-4000-8000-00000000000A}", "A", "", "", "")
    VQTEST_SERVICE_COMPONENT(ProvidesB, "{10000000-0000-4000-8000-00000000000B}", "B", "", "", "")
    VQTEST_SERVICE_COMPONENT(RequiresA, "{20000000-0000-4000-8000-00000000000A}", "", "", "A", "")
    VQTEST_SERVICE_COMPONENT(DependsOnA, "{20000000-0000-4000-8000-00000000000D}", "", "A", "", "")
    VQTEST_SERVICE_COMPONENT(RequiresBProvidesC, "{20000000-0000-4000-8000-00000000000C}", "C", "", "B", "")
    VQTEST_SERVICE_COMPONENT(PlainFirst, "{01000000-0000-4000-8000-000000000001}", "", "", "", "")
    VQTEST_SERVICE_COMPONENT(PlainSecond, "{02000000-0000-4000-8000-000000000002}", "", "", "", "")
    VQTEST_SERVICE_COMPONENT(Singleton, "{30000000-0000-4000-8000-000000000001}", "S", "", "", "S")
    VQTEST_SERVICE_COMPONENT(ExcludesA, "{30000000-0000-4000-8000-000000000002}", "", "", "", "A")
    VQTEST_SERVICE_COMPONENT(CycleX, "{40000000-0000-4000-8000-000000000001}", "X", "", "Y", "")
    VQTEST_SERVICE_COMPONENT(CycleY, "{40000000-0000-4000-8000-000000000002}", "Y", "", "X", "")
    VQTEST_SERVICE_COMPONENT(CycleZ, "{40000000-0000-4000-8000-000000000003}", "Z", "", "X", "")
    VQTEST_SERVICE_COMPONENT(CycleW, "{40000000-0000-4000-8000-000000000004}", "W", "", "Y", "")
    VQTEST_SERVICE_COMPONENT(SelfDependent, "{40000000-0000-4000-8000-000000000005}", "Q", "Q", "", "")
    VQTEST_SERVICE_COMPONENT(DuplicateProvider, "{50000000-0000-4000-8000-000000000001}", "AA", "", "", "")

#undef VQTEST_SERVICE_COMPONENT

    //! A component type whose descriptor is never created.
    class Undescribed : public RecordingComponent
    {
    public:
        // Gives the type its own id and name without VQ_COMPONENT, which the service components
        // use; TestDescriptors leaves it out of its list.
        VQ_RTTI(Undescribed, "{60000000-0000-4000-8000-000000000001}", RecordingComponent)
    };

    //! Creates the descriptors of the service components and releases them again.
    class TestDescriptors
    {
    public:
        TestDescriptors()
        {
            // Names every type generated by the macro above. A type added there must be added here
            // too, or its descriptor is not created by this class.
            for (VQ::ComponentDescriptor* descriptor : { ProvidesA::CreateDescriptor(), ProvidesB::CreateDescriptor(),
                     RequiresA::CreateDescriptor(), DependsOnA::CreateDescriptor(), RequiresBProvidesC::CreateDescriptor(),
                     PlainFirst::CreateDescriptor(), PlainSecond::CreateDescriptor(), Singleton::CreateDescriptor(),
                     ExcludesA::CreateDescriptor(), CycleX::CreateDescriptor(), CycleY::CreateDescriptor(), CycleZ::CreateDescriptor(),
                     CycleW::CreateDescriptor(), SelfDependent::CreateDescriptor(), DuplicateProvider::CreateDescriptor() })
            {
                m_descriptors.push_back(descriptor);
            }
        }
        ~TestDescriptors()
        {
            // Released in the order of creation. The pointers must not be used after this.
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }
        // A copy would hold the same pointers and release every descriptor a second time.
        TestDescriptors(const TestDescriptors&) = delete;
        TestDescriptors& operator=(const TestDescriptors&) = delete;

    private:
        // Raw pointers that this object is responsible for; they are given back through
        // ReleaseDescriptor, not delete.
        std::vector<VQ::ComponentDescriptor*> m_descriptors;
    };
} // namespace VqTest
