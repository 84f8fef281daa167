/*
 * Prefixes property ids, shader resource group inputs and shader options with a context, so that
 * names written for a nested part of a material become full names. Each kind has its own prefix
 * string, built up by the Extend methods from the outermost part inwards. The Contextualize
 * methods change a name in place and say whether they did, while the GetContextualized methods
 * return a changed copy.
 */
#include <Lumora/RPI.Reflect/Material/MaterialNameContext.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        // Returns false and leaves the name alone when there is no prefix; true means that the
        // name was changed.
        bool Prefix(const VQStd::string& prefix, VQStd::string& name)
        {
            if (prefix.empty())
            {
                return false;
            }
            name = prefix + name;
            return true;
        }

        // The empty test comes first so that a name without a prefix is not rebuilt.
        bool Prefix(const VQStd::string& prefix, VQ::Name& name)
        {
            if (prefix.empty())
            {
                return false;
            }
            VQStd::string text(name.GetStringView());
            // Picks the string overload above, since text is a string; it cannot return false here
            // because the prefix is not empty.
            Prefix(prefix, text);
            name = VQ::Name(std::string_view(text));
            return true;
        }

        // Takes the name by value, so the caller's name stays as it was. The result of Prefix is
        // dropped because an unprefixed copy is a valid answer.
        template<class NameType>
        NameType Prefixed(const VQStd::string& prefix, NameType name)
        {
            Prefix(prefix, name);
            return name;
        }
    } // namespace

    void MaterialNameContext::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MaterialNameContext>()
                ->Version(1)
                ->Field("propertyIdContext", &MaterialNameContext::m_propertyIdContext)
                ->Field("srgInputNameContext", &MaterialNameContext::m_srgInputNameContext)
                ->Field("shaderOptionNameContext", &MaterialNameContext::m_shaderOptionNameContext);
        }
    }

    bool MaterialNameContext::IsDefault() const
    {
        return m_propertyIdContext.empty() && m_srgInputNameContext.empty() && m_shaderOptionNameContext.empty();
    }

    // Appends one level to the property prefix. Extending by "layer1" and then "coat" with
    // delimiters gives "layer1.coat.", which turns "factor" into "layer1.coat.factor".
    void MaterialNameContext::ExtendPropertyIdContext(std::string_view nameContext, bool insertDelimiter)
    {
        m_propertyIdContext += nameContext;
        // An empty level adds no dot, and a level already ending in one does not get a second.
        if (insertDelimiter && !nameContext.empty() && nameContext.back() != '.')
        {
            m_propertyIdContext += '.';
        }
    }

    // No delimiter is added here or for shader options, so a caller that wants a separator
    // includes it: "m_layer1_" turns "m_factor" into "m_layer1_m_factor".
    void MaterialNameContext::ExtendSrgInputContext(std::string_view nameContext)
    {
        m_srgInputNameContext += nameContext;
    }

    void MaterialNameContext::ExtendShaderOptionContext(std::string_view nameContext)
    {
        m_shaderOptionNameContext += nameContext;
    }

    bool MaterialNameContext::ContextualizeProperty(VQ::Name& propertyId) const
    {
        return Prefix(m_propertyIdContext, propertyId);
    }
    bool MaterialNameContext::ContextualizeProperty(VQStd::string& propertyId) const
    {
        return Prefix(m_propertyIdContext, propertyId);
    }
    bool MaterialNameContext::ContextualizeSrgInput(VQ::Name& srgInputName) const
    {
        return Prefix(m_srgInputNameContext, srgInputName);
    }
    bool MaterialNameContext::ContextualizeSrgInput(VQStd::string& srgInputName) const
    {
        return Prefix(m_srgInputNameContext, srgInputName);
    }
    bool MaterialNameContext::ContextualizeShaderOption(VQ::Name& shaderOptionName) const
    {
        return Prefix(m_shaderOptionNameContext, shaderOptionName);
    }
    bool MaterialNameContext::ContextualizeShaderOption(VQStd::string& shaderOptionName) const
    {
        return Prefix(m_shaderOptionNameContext, shaderOptionName);
    }

    VQ::Name MaterialNameContext::GetContextualizedProperty(const VQ::Name& propertyId) const
    {
        return Prefixed(m_propertyIdContext, propertyId);
    }
    VQStd::string MaterialNameContext::GetContextualizedProperty(const VQStd::string& propertyId) const
    {
        return Prefixed(m_propertyIdContext, propertyId);
    }
    VQ::Name MaterialNameContext::GetContextualizedSrgInput(const VQ::Name& srgInputName) const
    {
        return Prefixed(m_srgInputNameContext, srgInputName);
    }
    VQStd::string MaterialNameContext::GetContextualizedSrgInput(const VQStd::string& srgInputName) const
    {
        return Prefixed(m_srgInputNameContext, srgInputName);
    }
    VQ::Name MaterialNameContext::GetContextualizedShaderOption(const VQ::Name& shaderOptionName) const
    {
        return Prefixed(m_shaderOptionNameContext, shaderOptionName);
    }
    VQStd::string MaterialNameContext::GetContextualizedShaderOption(const VQStd::string& shaderOptionName) const
    {
        return Prefixed(m_shaderOptionNameContext, shaderOptionName);
    }
} // namespace VQ::RPI
