#pragma once
// The functor kind whose logic is a Lua script. Its entry's "args" name a
// script file ("file") and three name prefixes; a script may also be held in
// memory instead. Creating the functor attaches the script (the compiled
// product of the file, or a copy of the in-memory text), runs it once in the
// process-wide script context and reads two of its global functions:
// "GetMaterialPropertyDependencies" (required, at least one name) and
// "GetShaderOptionDependencies" (optional), each returning a table of names.
// Declared properties the layout lacks are skipped; everything else that is
// wrong fails the creation with a report, and no partial functor is returned.
//
// Scripts are outside input: a script that fails to load, raises an error
// or returns something other than a table of strings is reported, never a
// crash. The shared script context means creations must not overlap.

#include <Lumora/RPI.Edit/Material/MaterialFunctorSourceData.h>

#include <VqCore/Name/Name.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
    class ScriptContext;
} // namespace VQ

namespace VQ::RPI
{
    class LuaMaterialFunctorSourceData : public MaterialFunctorSourceData
    {
    public:
        VQ_RTTI(VQ::RPI::LuaMaterialFunctorSourceData, "{E6F6D022-340C-47E3-A0BA-4EFE79C0CD1A}", MaterialFunctorSourceData);
        VQ_CLASS_ALLOCATOR(LuaMaterialFunctorSourceData, VQ::SystemAllocator);

        //! The four "args" keys: "file", "propertyNamePrefix", "srgNamePrefix", "optionsNamePrefix".
        static void Reflect(VQ::ReflectContext* context);

        FunctorResult CreateFunctor(const RuntimeContext& context) const override;
        FunctorResult CreateFunctor(const EditorContext& context) const override;
        //! The options the script declared at the last creation, each behind the options prefix.
        VQStd::vector<VQ::Name> GetShaderOptionDependencies() const override;
        //! The script file, compiled by the "Lua Compile" job; nothing without a file.
        VQStd::vector<AssetDependency> GetAssetDependencies() const override;

        //! The names in the table the global function returns; empty when there is no such function,
        //! failure (reported) when the call fails or the result is not a table of strings.
        VQ::Outcome<VQStd::vector<VQ::Name>, void> GetNameListFromLuaScript(VQ::ScriptContext& scriptContext, const char* functionName) const;

        VQStd::string m_luaSourceFile;
        //! Script text held in memory instead of a file; never stored.
        VQStd::string m_builtInScript;
        //! Prefixes that apply when the functor stands outside any property group.
        VQStd::string m_propertyNamePrefix;
        VQStd::string m_srgNamePrefix;
        //! Always put in front of the option names the script declares.
        VQStd::string m_optionsNamePrefix;

    private:
        FunctorResult CreateFunctor(const VQStd::string& materialTypeSourceFilePath, const MaterialPropertiesLayout* propertiesLayout,
            const MaterialNameContext* materialNameContext) const;

        // Written by the const creation: what the last run of the script declared.
        mutable VQStd::vector<VQ::Name> m_shaderOptionDependencies;
    };
} // namespace VQ::RPI
