#pragma once
// The prefixes that apply at one place in a material type's nesting of
// property groups: for property ids (normally ending in "."), for shader
// resource group input names and for shader option names (both joined with
// no separator). A group extends its parent's context; functors keep the
// context of their group and turn the short names they use into full names
// with it. The default context changes no name.

#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/string.h>

#include <string_view>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class MaterialNameContext
    {
    public:
        VQ_TYPE_INFO(MaterialNameContext, "{AAC9BB28-F463-455D-8467-F877E50E1FA7}");
        static void Reflect(VQ::ReflectContext* context);

        bool IsDefault() const;

        //! Appends the text, then "." when asked, unless the text is empty or already ends in ".".
        void ExtendPropertyIdContext(std::string_view nameContext, bool insertDelimiter = true);
        void ExtendSrgInputContext(std::string_view nameContext);
        void ExtendShaderOptionContext(std::string_view nameContext);

        //! Prefix the name in place; false, with the name unchanged, when that prefix is empty.
        bool ContextualizeProperty(VQ::Name& propertyId) const;
        bool ContextualizeProperty(VQStd::string& propertyId) const;
        bool ContextualizeSrgInput(VQ::Name& srgInputName) const;
        bool ContextualizeSrgInput(VQStd::string& srgInputName) const;
        bool ContextualizeShaderOption(VQ::Name& shaderOptionName) const;
        bool ContextualizeShaderOption(VQStd::string& shaderOptionName) const;

        VQ::Name GetContextualizedProperty(const VQ::Name& propertyId) const;
        VQStd::string GetContextualizedProperty(const VQStd::string& propertyId) const;
        VQ::Name GetContextualizedSrgInput(const VQ::Name& srgInputName) const;
        VQStd::string GetContextualizedSrgInput(const VQStd::string& srgInputName) const;
        VQ::Name GetContextualizedShaderOption(const VQ::Name& shaderOptionName) const;
        VQStd::string GetContextualizedShaderOption(const VQStd::string& shaderOptionName) const;

        bool HasContextForProperties() const { return !m_propertyIdContext.empty(); }
        bool HasContextForSrgInputs() const { return !m_srgInputNameContext.empty(); }
        bool HasContextForShaderOptions() const { return !m_shaderOptionNameContext.empty(); }

    private:
        VQStd::string m_propertyIdContext;
        VQStd::string m_srgInputNameContext;
        VQStd::string m_shaderOptionNameContext;
    };
} // namespace VQ::RPI
