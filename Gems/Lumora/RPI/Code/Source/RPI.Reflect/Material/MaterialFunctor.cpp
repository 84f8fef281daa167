/*
 * Supplies the serialized fields of material functors and the neutral behavior of the base class.
 * A plain MaterialFunctor reports success when asked to connect shader parameters and changes
 * nothing when processed.
 */
#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void MaterialFunctorShaderParameter::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<MaterialFunctorShaderParameter>()
                ->Version(0)
                ->Field("name", &MaterialFunctorShaderParameter::m_name)
                ->Field("type", &MaterialFunctorShaderParameter::m_typeName)
                ->Field("size", &MaterialFunctorShaderParameter::m_typeSize);
        }
    }

    void MaterialFunctor::Reflect(VQ::ReflectContext* context)
    {
        // Registers the parameter type as well, so reflecting MaterialFunctor is enough for both.
        MaterialFunctorShaderParameter::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<MaterialFunctor>()
                ->Version(3)
                ->Field("materialPropertyDependencies", &MaterialFunctor::m_materialPropertyDependencies)
                ->Field("functorShaderParameters", &MaterialFunctor::m_functorShaderParameters);
        }
    }

    // The layout is ignored: with nothing to connect, there is nothing that can fail.
    bool MaterialFunctor::UpdateShaderParameterConnections(const MaterialShaderParameterLayout&)
    {
        return true;
    }

    // The three overloads differ only in the context they receive, and each base body is empty.
    void MaterialFunctor::Process(MaterialFunctorAPI::RuntimeContext&)
    {
    }

    void MaterialFunctor::Process(MaterialFunctorAPI::EditorContext&)
    {
    }

    void MaterialFunctor::Process(MaterialFunctorAPI::PipelineRuntimeContext&)
    {
    }
} // namespace VQ::RPI
