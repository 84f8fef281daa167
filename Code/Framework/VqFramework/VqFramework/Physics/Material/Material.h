#pragma once
// The base of every run-time material a physics engine creates from a physics
// material asset. It keeps its id and the asset it was made from (holding the
// reference keeps the asset data in use); what a material does with its
// properties is the engine's. Materials are shared through shared pointers.

#include <VqFramework/Physics/Material/MaterialAsset.h>
#include <VqFramework/Physics/Material/MaterialId.h>
#include <VqFramework/Physics/Material/MaterialPropertyValue.h>

#include <VqCore/RTTI/RTTI.h>

namespace Physics
{
    class Material
    {
    public:
        VQ_RTTI(Physics::Material, "{B0C593B9-F58E-47BF-856B-2F202A9E8813}");

        Material(const MaterialId& id, const VQ::Data::Asset<MaterialAsset>& materialAsset)
            : m_id(id)
            , m_materialAsset(materialAsset)
        {
        }
        virtual ~Material() = default;

        //! The engine's value of a named property.
        virtual MaterialPropertyValue GetProperty(VQStd::string_view propertyName) const = 0;
        //! Sets a named property in the engine's material.
        virtual void SetProperty(VQStd::string_view propertyName, MaterialPropertyValue value) = 0;

        const MaterialId& GetId() const { return m_id; }
        VQ::Data::Asset<MaterialAsset> GetMaterialAsset() const { return m_materialAsset; }

    private:
        MaterialId m_id;
        VQ::Data::Asset<MaterialAsset> m_materialAsset;
    };
} // namespace Physics
