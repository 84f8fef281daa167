/*
 * Computes a 64-bit fingerprint for each class in a serialize context and combines those of a set
 * of types into one value, so a change to a reflected class can be noticed by comparing numbers.
 * The constructor fills a map from type id to fingerprint, and the combining step later only reads
 * it. The gathering methods produce the set: one walks class declarations from the components
 * down, the other walks a live object. The serialize context is held by reference and must outlive
 * the fingerprinter.
 */
#include <VqToolsFramework/Fingerprinting/TypeFingerprinter.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/HashCombine.h>

#include <algorithm>
#include <cstring>
#include <queue>

namespace VqToolsFramework::Fingerprinting
{
    namespace
    {
        void Combine(VQ::u64& seed, VQ::u64 value) { seed = VQ::HashCombine64(seed, value); }

        VQ::u64 TypeIdValue(const VQ::Uuid& typeId) { return typeId.GetHash(); }

        // A null name hashes like an empty one, so the two cannot be told apart in a fingerprint.
        VQ::u64 NameHash(const char* name) { return VQ::Fnv1a64SignExtended(name ? std::string_view(name) : std::string_view()); }

        // The list is taken by value so that sorting leaves the caller's array alone. Sorting
        // makes the order in which a component lists its services irrelevant, while a service
        // listed twice still counts twice.
        void CombineServices(VQ::u64& seed, VQ::u32 marker, VQ::ComponentDescriptor::DependencyArrayType services)
        {
            std::sort(services.begin(), services.end(), [](VQ::Crc32 a, VQ::Crc32 b) { return static_cast<VQ::u32>(a) < static_cast<VQ::u32>(b); });
            // Mixed in even for an empty list, the marker keeps the four lists apart: moving a
            // service from required to provided changes the fingerprint.
            Combine(seed, marker);
            for (VQ::Crc32 service : services)
            {
                Combine(seed, static_cast<VQ::u32>(service));
            }
        }
    } // namespace

    TypeFingerprinter::TypeFingerprinter(const VQ::SerializeContext& serializeContext)
        : m_serializeContext(serializeContext)
    {
        // Allows four entries per bucket on average, which means fewer rehashes while the map
        // fills, at the price of longer lookups.
        m_typeFingerprints.max_load_factor(4.0f);
        serializeContext.EnumerateAll(
            [this](const VQ::Serialize::ClassData* classData, const VQ::Uuid&)
            {
                CreateFingerprint(*classData);
                return true;
            });
    }

    // Covers only the class itself: a field adds its type id, name and flags, not the layout of
    // its type. A change inside a nested class therefore shows only in that class's own
    // fingerprint, which is why callers combine whole sets of types.
    TypeFingerprint TypeFingerprinter::CreateFingerprint(const VQ::Serialize::ClassData& classData)
    {
        VQ::u64 seed = 0;
        Combine(seed, TypeIdValue(classData.m_typeId));
        Combine(seed, static_cast<VQ::u32>(classData.m_version));

        if (classData.m_azRtti && classData.m_azRtti->IsTypeOf(VQ::VqTypeInfo<VQ::Component>::Uuid()))
        {
            // A component without a descriptor is still fingerprinted, from its id, version and
            // fields alone.
            if (const VQ::ComponentDescriptor* descriptor = VQ::FindComponentDescriptor(classData.m_typeId))
            {
                VQ::ComponentDescriptor::DependencyArrayType services;
                descriptor->GetRequiredServices(services, nullptr);
                CombineServices(seed, 0x22E125A6, services);
                // The descriptor calls append to the array, so without clearing, the previous list
                // would be counted again under the next marker.
                services.clear();
                descriptor->GetDependentServices(services, nullptr);
                CombineServices(seed, 0x380E6C63, services);
                services.clear();
                descriptor->GetProvidedServices(services, nullptr);
                CombineServices(seed, 0xD3CC7058, services);
                services.clear();
                descriptor->GetIncompatibleServices(services, nullptr);
                CombineServices(seed, 0x95EE560F, services);
            }
        }

        for (const VQ::Serialize::ClassElement& field : classData.m_elements)
        {
            Combine(seed, TypeIdValue(field.m_typeId));
            Combine(seed, NameHash(field.m_name));
            // The flags are signed: widened with their sign.
            Combine(seed, static_cast<VQ::u64>(static_cast<VQ::s64>(static_cast<VQ::s32>(field.m_flags))));
        }

        m_typeFingerprints[classData.m_typeId] = seed;
        return seed;
    }

    TypeCollection TypeFingerprinter::GatherAllTypesForComponents() const
    {
        TypeCollection types;
        m_serializeContext.EnumerateDerived(
            [this, &types](const VQ::Serialize::ClassData* componentClass, const VQ::Uuid&)
            {
                // An abstract component, or one without RTTI, is not added itself, but its fields
                // are still walked below.
                if (componentClass->m_azRtti && !componentClass->m_azRtti->IsAbstract())
                {
                    types.insert(componentClass->m_typeId);
                }
                std::queue<const VQ::Serialize::ClassElement*> fields;
                for (const VQ::Serialize::ClassElement& field : componentClass->m_elements)
                {
                    fields.push(&field);
                }
                while (!fields.empty())
                {
                    const VQ::Serialize::ClassElement* field = fields.front();
                    fields.pop();
                    // The set doubles as the visited mark, shared by all components. If class A
                    // has a field of type A, the second insert fails and the walk ends instead of
                    // looping.
                    if (!types.insert(field->m_typeId).second)
                    {
                        continue;
                    }
                    if (const VQ::Serialize::ClassData* fieldClass = m_serializeContext.FindClassData(field->m_typeId))
                    {
                        for (const VQ::Serialize::ClassElement& nested : fieldClass->m_elements)
                        {
                            fields.push(&nested);
                        }
                    }
                    else
                    {
                        // The type stays in the set although its fields cannot be followed.
                        VQ_Warning("TypeFingerprinter", false,
                            "Failed to find class data for type %s while generating fingerprint in hierarchy of %s component.  Fingerprint may not "
                            "be accurate.",
                            field->m_typeId.ToString<VQStd::string>().c_str(), componentClass->m_name);
                    }
                }
                return true;
            },
            VQ::VqTypeInfo<VQ::Component>::Uuid(), VQ::VqTypeInfo<VQ::Component>::Uuid());
        return types;
    }

    // Adds to the collection without clearing it, so several objects can be gathered into one set.
    void TypeFingerprinter::GatherAllTypesInObject(const void* instance, const VQ::Uuid& typeId, TypeCollection& outTypeCollection) const
    {
        m_serializeContext.EnumerateInstanceConst(
                instance, typeId,
                [&outTypeCollection](void*, const VQ::Serialize::ClassData* classData, const VQ::Serialize::ClassElement*)
                {
                    outTypeCollection.insert(classData->m_typeId);
                    return true;
                },
                {}, VQ::SerializeContext::ENUM_ACCESS_FOR_READ, nullptr, nullptr, nullptr);
    }

    TypeFingerprint TypeFingerprinter::GenerateFingerprintForAllTypes(const TypeCollection& typeCollection) const
    {
        VQStd::vector<VQ::Uuid> sorted(typeCollection.begin(), typeCollection.end());
        // The set has no dependable iteration order; sorting by id gives equal sets equal results.
        std::sort(sorted.begin(), sorted.end());
        VQ::u64 seed = 0;
        for (const VQ::Uuid& typeId : sorted)
        {
            const auto found = m_typeFingerprints.find(typeId);
            // A type with no stored fingerprint, such as one registered after construction, counts
            // as 0. An empty collection yields 0 as well.
            Combine(seed, found == m_typeFingerprints.end() ? 0 : found->second);
        }
        return seed;
    }

    TypeFingerprint TypeFingerprinter::GenerateFingerprintForAllTypesInObject(const void* instance, const VQ::Uuid& typeId) const
    {
        TypeCollection types;
        GatherAllTypesInObject(instance, typeId, types);
        return GenerateFingerprintForAllTypes(types);
    }
} // namespace VqToolsFramework::Fingerprinting
