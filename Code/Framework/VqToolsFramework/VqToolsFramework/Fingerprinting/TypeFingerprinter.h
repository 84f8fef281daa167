#pragma once
// A 64-bit fingerprint per reflected class that changes with anything that
// affects the class's stored form: type id, version, fields (name, type,
// flags) and, for components, their services. Fingerprints of a set of types
// fold into one number, to tell whether the stored form of those types changed.

#include <VqCore/Math/Uuid.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class SerializeContext;
    namespace Serialize
    {
        class ClassData;
    }
} // namespace VQ

namespace VqToolsFramework::Fingerprinting
{
    using TypeFingerprint = VQ::u64;
    using TypeCollection = VQStd::unordered_set<VQ::Uuid>;

    class TypeFingerprinter
    {
    public:
        //! Fingerprints every class the context knows now; classes reflected later are not covered.
        explicit TypeFingerprinter(const VQ::SerializeContext& serializeContext);

        TypeFingerprint CreateFingerprint(const VQ::Serialize::ClassData& classData);

        //! Every concrete component type and every type reachable through component fields.
        TypeCollection GatherAllTypesForComponents() const;
        void GatherAllTypesInObject(const void* instance, const VQ::Uuid& typeId, TypeCollection& outTypeCollection) const;

        //! Independent of the set's order; 0 for an empty set.
        TypeFingerprint GenerateFingerprintForAllTypes(const TypeCollection& typeCollection) const;
        TypeFingerprint GenerateFingerprintForAllTypesInObject(const void* instance, const VQ::Uuid& typeId) const;

    private:
        VQStd::unordered_map<VQ::Uuid, TypeFingerprint> m_typeFingerprints;
        const VQ::SerializeContext& m_serializeContext;
    };
} // namespace VqToolsFramework::Fingerprinting
