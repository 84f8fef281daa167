/*
 * Builds a LuaMaterialFunctor from a built-in script or a script file and finds out what the
 * script depends on by running it. Both public CreateFunctor overloads unpack their context and
 * call the private one, which picks the script, executes it in a sandbox and asks it for its
 * property and shader option names. The properties become dependencies of the functor, while the
 * options are stored in this object. GetShaderOptionDependencies therefore has meaningful content
 * only after a successful CreateFunctor.
 */
#include <Lumora/RPI.Edit/Material/LuaMaterialFunctorSourceData.h>

#include <Lumora/RPI.Edit/Common/AssetUtils.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctor.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Script/ScriptAsset.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Script/ScriptSystemBus.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <atomic>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* SourceDataWindow = "LuaMaterialFunctorSourceData";
        constexpr const char* FunctorWindow = "LuaMaterialFunctor";
        //! The product sub id of a compiled script.
        constexpr uint32_t CompiledScriptSubId = 1;

        //! Set once the missing default context has been reported: the report is made once per process.
        std::atomic<bool> s_missingContextReported{ false };
    } // namespace

    // The built-in script is not among these fields, so data loaded through this reflection can
    // name a script only by file.
    void LuaMaterialFunctorSourceData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<LuaMaterialFunctorSourceData, MaterialFunctorSourceData>()
                ->Version(4)
                ->Field("file", &LuaMaterialFunctorSourceData::m_luaSourceFile)
                ->Field("propertyNamePrefix", &LuaMaterialFunctorSourceData::m_propertyNamePrefix)
                ->Field("srgNamePrefix", &LuaMaterialFunctorSourceData::m_srgNamePrefix)
                ->Field("optionsNamePrefix", &LuaMaterialFunctorSourceData::m_optionsNamePrefix);
        }
    }

    VQStd::vector<VQ::Name> LuaMaterialFunctorSourceData::GetShaderOptionDependencies() const
    {
        // Returns what CreateFunctor last stored. A later call that fails before its names are
        // accepted leaves the earlier list in place.
        return m_shaderOptionDependencies;
    }

    VQStd::vector<MaterialFunctorSourceData::AssetDependency> LuaMaterialFunctorSourceData::GetAssetDependencies() const
    {
        // A built-in script needs no other asset, so without a file there is nothing to wait for.
        if (m_luaSourceFile.empty())
        {
            return {};
        }
        AssetDependency dependency;
        dependency.m_sourceFilePath = m_luaSourceFile;
        // Names the job whose product CreateFunctor loads; the script has to be compiled before
        // the functor can be built from it.
        dependency.m_jobKey = "Lua Compile";
        return { dependency };
    }

    MaterialFunctorSourceData::FunctorResult LuaMaterialFunctorSourceData::CreateFunctor(const RuntimeContext& context) const
    {
        return CreateFunctor(context.GetMaterialTypeSourceFilePath(), context.GetMaterialPropertiesLayout(), context.GetNameContext());
    }

    MaterialFunctorSourceData::FunctorResult LuaMaterialFunctorSourceData::CreateFunctor(const EditorContext& context) const
    {
        return CreateFunctor(context.GetMaterialTypeSourceFilePath(), context.GetMaterialPropertiesLayout(), context.GetNameContext());
    }

    MaterialFunctorSourceData::FunctorResult LuaMaterialFunctorSourceData::CreateFunctor(const VQStd::string& materialTypeSourceFilePath,
        const MaterialPropertiesLayout* propertiesLayout, const MaterialNameContext* materialNameContext) const
    {
        VQStd::intrusive_ptr<LuaMaterialFunctor> functor(new LuaMaterialFunctor());

        // Inside a property group the group's context applies and this source's prefixes do not.
        if (!materialNameContext || materialNameContext->IsDefault())
        {
            // The prefixes go into the functor's own name context, which is used further down to
            // turn the script's property names into full ones.
            functor->m_materialNameContext.ExtendPropertyIdContext(m_propertyNamePrefix, false);
            functor->m_materialNameContext.ExtendSrgInputContext(m_srgNamePrefix);
            functor->m_materialNameContext.ExtendShaderOptionContext(m_optionsNamePrefix);
        }
        else
        {
            functor->m_materialNameContext = *materialNameContext;
        }

        // Exactly one script source is accepted. Rejecting both here means the branches below
        // never have to choose one silently.
        if (!m_builtInScript.empty() && !m_luaSourceFile.empty())
        {
            VQ_Error(FunctorWindow, false, "Lua material functor has both a built-in script and an external script file.");
            return FunctorResult::Failure();
        }
        if (!m_builtInScript.empty())
        {
            functor->m_scriptBuffer.assign(m_builtInScript.begin(), m_builtInScript.end());
        }
        else if (!m_luaSourceFile.empty())
        {
            // The material type's path is the originating file, so a script path may be given
            // relative to it.
            auto loaded = AssetUtils::LoadAsset<VQ::ScriptAsset>(materialTypeSourceFilePath, m_luaSourceFile, CompiledScriptSubId);
            if (!loaded)
            {
                VQ_Error(SourceDataWindow, false, "Could not load script file '%s'", m_luaSourceFile.c_str());
                return FunctorResult::Failure();
            }
            functor->m_scriptAsset = loaded.GetValue();
        }
        else
        {
            VQ_Error(FunctorWindow, false, "Lua material functor has no script data.");
            return FunctorResult::Failure();
        }

        // Stays null when nothing answers the request, which the test below treats as a missing
        // context.
        VQ::ScriptContext* scriptContext = nullptr;
        VQ::ScriptSystemRequestBus::BroadcastResult(scriptContext, &VQ::ScriptSystemRequests::GetContext, VQ::DefaultScriptContextId);
        if (!scriptContext)
        {
            // exchange returns the previous value, so only the first caller logs, even when
            // several threads arrive together. Each call still fails, whether or not it logs.
            if (!s_missingContextReported.exchange(true))
            {
                VQ_Error(SourceDataWindow, false, "Global script context is not available. Cannot execute script");
            }
            return FunctorResult::Failure();
        }

        // A copy of its own, and the two globals of a script run before cleared, so only this script's answers are read.
        const VQStd::vector<char> script = functor->GetScriptBuffer();
        scriptContext->RemoveGlobal("GetMaterialPropertyDependencies");
        scriptContext->RemoveGlobal("GetShaderOptionDependencies");
        // The script comes from a source file: it runs as text in an environment of its own, and it and the two
        // functions asked below stay within the limits of a script from data. Its globals are its own too, so
        // what it declares does not depend on the scripts of other material types built before it.
        VQ::ScriptSandbox sandbox(*scriptContext, functor->GetScriptDescription());
        sandbox.SetEngineNames(LuaMaterialFunctor::ScriptEngineNames());
        sandbox.SetOwnGlobals(true);
        // An empty buffer is refused before execution, so a script without content fails like one
        // that cannot run. The functions asked for below exist only once the script body has been
        // executed.
        if (script.empty() || !sandbox.Execute(script.data(), script.size()))
        {
            VQ_Error(SourceDataWindow, false, "Error initializing script '%s'.", functor->m_scriptAsset.ToString().c_str());
            return FunctorResult::Failure();
        }

        // Both lists are fetched before either is tested, so one build reports the problems of
        // both functions.
        auto propertyNames = GetNameListFromLuaScript(*scriptContext, "GetMaterialPropertyDependencies");
        auto optionNames = GetNameListFromLuaScript(*scriptContext, "GetShaderOptionDependencies");
        if (!propertyNames || !optionNames)
        {
            return FunctorResult::Failure();
        }
        // A script that does not define GetMaterialPropertyDependencies also arrives here, because
        // a missing function counts as an empty list. An empty option list is accepted.
        if (propertyNames.GetValue().empty())
        {
            VQ_Error(SourceDataWindow, false, "Material functor must use at least one material property.");
            return FunctorResult::Failure();
        }

        // Cleared so that creating the functor again does not pile up names from the previous run.
        m_shaderOptionDependencies.clear();
        for (const VQ::Name& option : optionNames.GetValue())
        {
            // The script writes option names without the prefix: with prefix "layer1_", "o_useMap"
            // is stored as "layer1_o_useMap".
            m_shaderOptionDependencies.emplace_back(m_optionsNamePrefix + option.GetCStr());
        }

        // Shares ownership of the same functor under its base type, which the dependency and
        // parameter helpers below and the result use.
        const VQStd::intrusive_ptr<MaterialFunctor> created(functor.get());
        // Taken by value because ContextualizeProperty rewrites the name in place, and the list
        // itself is const-like input that should not change.
        for (VQ::Name propertyName : propertyNames.GetValue())
        {
            functor->m_materialNameContext.ContextualizeProperty(propertyName);
            const MaterialPropertyIndex index = propertiesLayout ? propertiesLayout->FindPropertyIndex(propertyName) : MaterialPropertyIndex();
            // Only properties found in the layout become dependencies. Without a layout no lookup
            // is made and the default index is used.
            if (index.IsValid())
            {
                AddMaterialPropertyDependency(created, index);
            }
        }

        // The shader parameters are chosen by the name context the caller passed, not by the
        // functor's copy extended with the prefixes.
        SetFunctorShaderParameter(created, GetMaterialShaderParameters(materialNameContext));
        return FunctorResult::Success(created);
    }

    // Calls a script function that takes no arguments and returns one table of strings, and
    // converts that table's array part to names. A missing function yields success with an empty
    // list; a failed call, a wrong result or a bad element yields failure. The script must have
    // been executed before.
    VQ::Outcome<VQStd::vector<VQ::Name>, void> LuaMaterialFunctorSourceData::GetNameListFromLuaScript(
        VQ::ScriptContext& scriptContext, const char* functionName) const
    {
        using Result = VQ::Outcome<VQStd::vector<VQ::Name>, void>;
        VQStd::vector<VQ::Name> names;

        VQ::ScriptDataContext call;
        if (!scriptContext.Call(functionName, call))
        {
            return Result::Success(names);
        }
        if (!call.CallExecute())
        {
            VQ_Error(SourceDataWindow, false, "Failed calling %s().", functionName);
            call.Reset();
            return Result::Failure();
        }
        // Exactly one result is required: returning nothing, two values or a plain string is an
        // error, while an empty table is fine.
        if (call.GetNumResults() != 1 || !call.IsTable(0))
        {
            VQ_Error(SourceDataWindow, false, "%s() must return a table.", functionName);
            call.Reset();
            return Result::Failure();
        }
        VQ::ScriptDataContext table;
        if (!call.InspectTable(0, table))
        {
            VQ_Error(SourceDataWindow, false, "Failed to inspect table returned by %s().", functionName);
            call.Reset();
            return Result::Failure();
        }

        bool valid = true;
        int valueIndex = 0;
        const char* key = nullptr;
        int arrayIndex = -1;
        // Each step updates the value's stack position and either its string key or its array
        // index. Lua arrays count from 1, hence the lower limit in the test below.
        while (table.InspectNextElement(valueIndex, key, arrayIndex))
        {
            // Only the array part holds names; anything under another key is no concern of this list.
            if (key || arrayIndex < 1)
            {
                continue;
            }
            if (!table.IsString(valueIndex))
            {
                VQ_Error(SourceDataWindow, false, "%s() returned invalid table: element[%d] is not a string", functionName, arrayIndex);
                // The walk goes on after a bad element so that one run reports all of them. For {
                // "a", 5, "b" } element 2 is logged, and the call fails although two names were
                // read.
                valid = false;
                continue;
            }
            const char* text = nullptr;
            if (!table.ReadValue(valueIndex, text) || !text)
            {
                VQ_Error(SourceDataWindow, false, "%s() returned invalid table: element[%d] is invalid", functionName, arrayIndex);
                valid = false;
                continue;
            }
            names.emplace_back(text);
        }
        // The inspected table belongs to the call's result, so it is released before the call
        // itself.
        table.Reset();
        call.Reset();
        // One bad element discards the whole list, so a caller never works with a partial set of
        // dependencies.
        return valid ? Result::Success(names) : Result::Failure();
    }
} // namespace VQ::RPI
