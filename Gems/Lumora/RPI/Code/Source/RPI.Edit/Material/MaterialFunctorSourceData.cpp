#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceData.h>
#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceDataSerializer.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "MaterialFunctorSourceData";

        MaterialPropertyIndex FindIndex(
            VQ::Name propertyId, const MaterialPropertiesLayout* layout, const MaterialNameContext* nameContext, const char* notFoundFormat)
        {
            if (nameContext)
            {
                nameContext->ContextualizeProperty(propertyId);
            }
            const MaterialPropertyIndex index = layout ? layout->FindPropertyIndex(propertyId) : MaterialPropertyIndex();
            VQ_Error(Window, index.IsValid(), notFoundFormat, propertyId.GetCStr());
            return index;
        }
    } // namespace

    MaterialPropertyIndex MaterialFunctorSourceData::RuntimeContext::FindMaterialPropertyIndex(VQ::Name propertyId) const
    {
        return FindIndex(propertyId, m_materialPropertiesLayout, m_materialNameContext, "Could not find property '%s'.");
    }

    MaterialPropertyIndex MaterialFunctorSourceData::EditorContext::FindMaterialPropertyIndex(VQ::Name propertyId) const
    {
        return FindIndex(propertyId, m_materialPropertiesLayout, m_materialNameContext, "Could not find property '%s'");
    }

    void MaterialFunctorSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The parameter record belongs to the runtime functor, which may have reflected it already.
            if (!serialize->FindClassData(VQ::VqTypeInfo<MaterialFunctorShaderParameter>::Uuid()))
            {
                MaterialFunctorShaderParameter::Reflect(context);
            }
            VQ::SerializeGenericTypeInfo<VQStd::vector<MaterialFunctorShaderParameter>>::GetGenericInfo()->Reflect(serialize);
            serialize->Class<MaterialFunctorSourceData>()->Version(1)->Field("shaderParameters", &MaterialFunctorSourceData::m_shaderParameters);
        }
    }

    MaterialFunctorSourceData::FunctorResult MaterialFunctorSourceData::CreateFunctor(const RuntimeContext&) const
    {
        return FunctorResult::Success(nullptr);
    }

    MaterialFunctorSourceData::FunctorResult MaterialFunctorSourceData::CreateFunctor(const EditorContext&) const
    {
        return FunctorResult::Success(nullptr);
    }

    VQStd::vector<MaterialFunctorShaderParameter> MaterialFunctorSourceData::GetMaterialShaderParameters(const MaterialNameContext* nameContext) const
    {
        if (!nameContext || !nameContext->HasContextForSrgInputs())
        {
            return m_shaderParameters;
        }
        VQStd::vector<MaterialFunctorShaderParameter> contextualized = m_shaderParameters;
        for (MaterialFunctorShaderParameter& parameter : contextualized)
        {
            nameContext->ContextualizeSrgInput(parameter.m_name);
        }
        return contextualized;
    }

    VQStd::vector<VQ::Name> MaterialFunctorSourceData::GetShaderOptionDependencies() const
    {
        return {};
    }

    VQStd::vector<MaterialFunctorSourceData::AssetDependency> MaterialFunctorSourceData::GetAssetDependencies() const
    {
        return {};
    }

    void MaterialFunctorSourceData::SetFunctorShaderParameter(
        const VQStd::intrusive_ptr<MaterialFunctor>& functor, const VQStd::vector<MaterialFunctorShaderParameter>& shaderParameters)
    {
        if (!functor)
        {
            VQ_Assert(false, "You can't dereference a null pointer");
            return;
        }
        functor->m_functorShaderParameters = shaderParameters;
    }

    void MaterialFunctorSourceData::AddMaterialPropertyDependency(
        const VQStd::intrusive_ptr<MaterialFunctor>& functor, MaterialPropertyIndex index) const
    {
        if (!functor)
        {
            VQ_Assert(false, "You can't dereference a null pointer");
            return;
        }
        if (index.GetIndex() >= MaterialPropertyFlagCount)
        {
            VQ_Assert(false, "Invalid position %d (%d)", static_cast<int>(index.GetIndex()), static_cast<int>(MaterialPropertyFlagCount));
            return;
        }
        functor->m_materialPropertyDependencies.set(index.GetIndex());
    }

    void MaterialFunctorSourceDataHolder::Reflect(VQ::ReflectContext* context)
    {
        // Every source kind that holds functors reflects the holder: only the first registration counts.
        const VQ::Uuid holderType = VQ::VqTypeInfo<MaterialFunctorSourceDataHolder>::Uuid();
        if (auto* registration = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            if ((registration->GetSerializerForType(holderType) != nullptr) == registration->IsRemovingReflection())
            {
                registration->Serializer<JsonMaterialFunctorSourceDataSerializer>()->HandlesTypeId(holderType);
            }
        }
        else if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            if ((serialize->FindClassData(holderType) != nullptr) == serialize->IsRemovingReflection())
            {
                serialize->Class<MaterialFunctorSourceDataHolder>()->SerializeWithNoData();
            }
        }
    }

    MaterialFunctorSourceData::FunctorResult MaterialFunctorSourceDataHolder::CreateFunctor(
        const MaterialFunctorSourceData::RuntimeContext& context) const
    {
        return m_actualSourceData ? m_actualSourceData->CreateFunctor(context) : MaterialFunctorSourceData::FunctorResult::Failure();
    }

    MaterialFunctorSourceData::FunctorResult MaterialFunctorSourceDataHolder::CreateFunctor(
        const MaterialFunctorSourceData::EditorContext& context) const
    {
        return m_actualSourceData ? m_actualSourceData->CreateFunctor(context) : MaterialFunctorSourceData::FunctorResult::Failure();
    }
} // namespace VQ::RPI
