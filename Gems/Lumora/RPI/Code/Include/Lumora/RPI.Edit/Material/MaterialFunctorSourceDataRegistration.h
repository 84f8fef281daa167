#pragma once
// The process-wide registry of functor kinds: the name a source's functor
// entry gives in "type", and the type id of the reflected class that reads
// its "args". The host creates one, calls Init, registers the kinds it offers,
// loads sources, and calls Shutdown at the end; Get is null outside that span.
// A name keeps its first type id: later conflicting registrations are refused.
// The maps have no lock: the host registers before sources are loaded.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ::RPI
{
    class MaterialFunctorSourceDataRegistration
    {
    public:
        VQ_RTTI(MaterialFunctorSourceDataRegistration, "{20D1E55A-737B-43AF-B1F5-054574DCF400}");

        //! Withdraws the registration when this registry is still the registered one.
        virtual ~MaterialFunctorSourceDataRegistration();

        static MaterialFunctorSourceDataRegistration* Get();

        void Init();
        void Shutdown();

        void RegisterMaterialFunctor(const VQStd::string& functorName, const VQ::Uuid& typeId);
        //! The null id, with a warning, for a name never registered.
        VQ::Uuid FindMaterialFunctorTypeIdByName(const VQStd::string& functorName) const;
        //! The empty name, with a warning, for a type id never registered.
        VQStd::string FindMaterialFunctorNameByTypeId(const VQ::Uuid& typeId) const;

    private:
        VQStd::unordered_map<VQStd::string, VQ::Uuid> m_materialfunctorMap;
        VQStd::unordered_map<VQ::Uuid, VQStd::string> m_inverseMap;
    };
} // namespace VQ::RPI
