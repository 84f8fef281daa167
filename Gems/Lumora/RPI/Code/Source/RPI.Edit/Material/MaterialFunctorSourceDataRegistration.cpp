#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataRegistration.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "Material Functor";
    } // namespace

    MaterialFunctorSourceDataRegistration* MaterialFunctorSourceDataRegistration::Get()
    {
        return VQ::Interface<MaterialFunctorSourceDataRegistration>::Get();
    }

    MaterialFunctorSourceDataRegistration::~MaterialFunctorSourceDataRegistration()
    {
        // Left registered, the registry would hand every later load a pointer to freed maps.
        if (Get() == this)
        {
            VQ::Interface<MaterialFunctorSourceDataRegistration>::Unregister(this);
        }
    }

    void MaterialFunctorSourceDataRegistration::Init()
    {
        if (Get() == this)
        {
            return;
        }
        // Refused while another registry is registered: the host must hear it, or the functors it registers
        // here are never the ones its sources are read with.
        const auto registered = VQ::Interface<MaterialFunctorSourceDataRegistration>::Register(this);
        if (!registered.IsSuccess())
        {
            VQ_Error(Window, false, "%s", registered.GetError().c_str());
        }
    }

    void MaterialFunctorSourceDataRegistration::Shutdown()
    {
        m_materialfunctorMap.clear();
        m_inverseMap.clear();
        // A registry that was never registered, or was refused, leaves the registered one in place.
        if (Get() == this)
        {
            VQ::Interface<MaterialFunctorSourceDataRegistration>::Unregister(this);
        }
    }

    void MaterialFunctorSourceDataRegistration::RegisterMaterialFunctor(const VQStd::string& functorName, const VQ::Uuid& typeId)
    {
        const auto existing = m_materialfunctorMap.find(functorName);
        if (existing != m_materialfunctorMap.end())
        {
            if (existing->second == typeId)
            {
                VQ_Warning(Window, false, "Material functor name \"%s\" was already registered!", functorName.c_str());
            }
            else
            {
                VQ_Error(Window, false, "Material functor name \"%s\" was already registered with a different type Id!", functorName.c_str());
            }
            return;
        }
        m_materialfunctorMap.emplace(functorName, typeId);
        m_inverseMap[typeId] = functorName;
    }

    VQ::Uuid MaterialFunctorSourceDataRegistration::FindMaterialFunctorTypeIdByName(const VQStd::string& functorName) const
    {
        const auto found = m_materialfunctorMap.find(functorName);
        if (found == m_materialfunctorMap.end())
        {
            VQ_Warning(Window, false, "Material functor name \"%s\" was NOT registered!", functorName.c_str());
            return VQ::Uuid::CreateNull();
        }
        return found->second;
    }

    VQStd::string MaterialFunctorSourceDataRegistration::FindMaterialFunctorNameByTypeId(const VQ::Uuid& typeId) const
    {
        const auto found = m_inverseMap.find(typeId);
        if (found == m_inverseMap.end())
        {
            VQ_Warning(Window, false, "Material functor type \"%s\" was NOT registered!", typeId.ToString<VQStd::string>().c_str());
            return {};
        }
        return found->second;
    }
} // namespace VQ::RPI
