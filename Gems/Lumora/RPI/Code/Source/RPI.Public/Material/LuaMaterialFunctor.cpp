#include <Lumora/RPI.Public/Material/LuaMaterialFunctor.h>

#include <Lumora/RPI.Public/Material/LuaMaterialFunctorAPI.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorRenderStates.h>
#include <Lumora/RPI.Public/Material/LuaMaterialFunctorShaderItem.h>
#include <Lumora/RPI.Public/Material/LuaScriptUtilities.h>
#include <Lumora/RPI.Public/Material/MaterialFunctorAPI.h>

#include <Lumora/RPI.Public/Image/Image.h>
#include <Lumora/RPI.Public/RPIBudget.h>

#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Script/ScriptSandbox.h>
#include <VqCore/Script/ScriptSystemBus.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <atomic>
#include <type_traits>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* FunctorWindow = "LuaMaterialFunctor";

        //! Set once the missing default context has been reported: the report is made once per process.
        std::atomic<bool> s_missingContextReported{ false };

        VQ::ScriptContext* DefaultScriptContext()
        {
            VQ::ScriptContext* context = nullptr;
            VQ::ScriptSystemRequestBus::BroadcastResult(context, &VQ::ScriptSystemRequests::GetContext, VQ::DefaultScriptContextId);
            return context;
        }
    } // namespace

    void LuaMaterialFunctor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<LuaMaterialFunctor, MaterialFunctor>()
                ->Version(1)
                ->Field("scriptAsset", &LuaMaterialFunctor::m_scriptAsset)
                ->Field("materialNameContext", &LuaMaterialFunctor::m_materialNameContext);
        }
        else if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            ReflectScriptContext(behaviorContext);
        }
    }

    void LuaMaterialFunctor::ReflectScriptContext(VQ::BehaviorContext* context)
    {
        if (!context)
        {
            return;
        }
        // Scripts only hold image pointers, to hand them back.
        context->Class<Image>("Image");
        LuaMaterialFunctorAPI::RenderStates::Reflect(context);
        LuaMaterialFunctorAPI::ShaderItem::Reflect(context);
        LuaScriptUtilities::Reflect(context);
        LuaMaterialFunctorAPI::RuntimeContext::Reflect(context);
        LuaMaterialFunctorAPI::PipelineRuntimeContext::Reflect(context);
        LuaMaterialFunctorAPI::EditorContext::Reflect(context);
    }

    const VQStd::vector<VQStd::string>& LuaMaterialFunctor::ScriptEngineNames()
    {
        static const VQStd::vector<VQStd::string> names = VQ::ScriptSandbox::ReflectedNames(
            [](VQ::ReflectContext* context) { ReflectScriptContext(VQ::RttiCast<VQ::BehaviorContext>(context)); });
        return names;
    }

    const VQStd::vector<char>& LuaMaterialFunctor::GetScriptBuffer() const
    {
        if (!m_scriptBuffer.empty())
        {
            VQ_Warning(FunctorWindow, m_scriptAsset.GetId().m_guid.IsNull(),
                "LuaMaterialFunctor has both a built-in script and an external script asset. The external script will be ignored.");
            return m_scriptBuffer;
        }
        if (m_scriptAsset.IsReady())
        {
            return m_scriptAsset.Get()->m_data.GetScriptBuffer();
        }
        VQ_Error(FunctorWindow, false, "LuaMaterialFunctor has no script data.");
        return m_scriptBuffer;
    }

    const char* LuaMaterialFunctor::GetScriptDescription() const
    {
        if (!m_scriptBuffer.empty())
        {
            return "<built-in functor script>";
        }
        if (m_scriptAsset.IsReady())
        {
            return m_scriptAsset.GetHint().c_str();
        }
        return "<none>";
    }

    void LuaMaterialFunctor::InitScriptContext()
    {
        VQ::ScriptContext* scriptContext = DefaultScriptContext();
        if (!scriptContext)
        {
            if (!s_missingContextReported.exchange(true))
            {
                VQ_Error(LuaScriptUtilities::DebugName, false, "Global script context is not available. Cannot initialize scripts");
            }
            m_scriptStatus = ScriptStatus::Uninitialized;
            return;
        }
        if (m_scriptStatus == ScriptStatus::Failed)
        {
            return;
        }

        // A copy of its own: running the script may reload or release the asset that holds the bytes.
        const VQStd::vector<char> script = GetScriptBuffer();
        scriptContext->RemoveGlobal("Process");
        scriptContext->RemoveGlobal("ProcessEditor");
        // An empty buffer defines nothing and is a failed load. The script comes with a material type, so
        // it runs as text in an environment of its own and within the limits of a script from data. Its
        // globals are its own too: what it reads never depends on the scripts of the materials run before it.
        VQ::ScriptSandbox sandbox(*scriptContext, GetScriptDescription());
        sandbox.SetEngineNames(ScriptEngineNames());
        sandbox.SetOwnGlobals(true);
        const bool executed = !script.empty() && sandbox.Execute(script.data(), script.size());
        if (!executed)
        {
            VQ_Error(LuaScriptUtilities::DebugName, false, "Error initializing script '%s'.", m_scriptAsset.ToString().c_str());
            m_scriptStatus = ScriptStatus::Failed;
            return;
        }
        m_scriptStatus = ScriptStatus::Ready;
    }

    template<class ScriptContextWrapper, class FunctorContext>
    void LuaMaterialFunctor::RunScript(const char* functionName, FunctorContext& context)
    {
        VQ_PROFILE_SCOPE(RPI, VQ_FUNCTION_SIGNATURE);
        InitScriptContext();
        if (m_scriptStatus != ScriptStatus::Ready)
        {
            return;
        }
        VQ::ScriptContext* scriptContext = DefaultScriptContext();
        if (!scriptContext)
        {
            return;
        }

        ScriptContextWrapper wrapper = [&]() {
            if constexpr (std::is_same_v<ScriptContextWrapper, LuaMaterialFunctorAPI::EditorContext>)
            {
                return ScriptContextWrapper(context, &m_materialNameContext);
            }
            else
            {
                return ScriptContextWrapper(context, &GetMaterialPropertyDependencies(), &m_materialNameContext);
            }
        }();

        VQ::ScriptSandbox sandbox(*scriptContext, GetScriptDescription());
        VQ::ScriptDataContext call;
        if (scriptContext->Call(functionName, call))
        {
            // By reference: the script works on this object; what it keeps past the call is refused by the wrapper's call scope.
            call.PushArg(&wrapper);
            // A fault inside the function is the script context's to report; the script stays loaded.
            call.CallExecute();
        }
        call.Reset();
    }

    void LuaMaterialFunctor::Process(MaterialFunctorAPI::RuntimeContext& context)
    {
        RunScript<LuaMaterialFunctorAPI::RuntimeContext>("Process", context);
    }

    void LuaMaterialFunctor::Process(MaterialFunctorAPI::PipelineRuntimeContext& context)
    {
        RunScript<LuaMaterialFunctorAPI::PipelineRuntimeContext>("Process", context);
    }

    void LuaMaterialFunctor::Process(MaterialFunctorAPI::EditorContext& context)
    {
        RunScript<LuaMaterialFunctorAPI::EditorContext>("ProcessEditor", context);
    }
} // namespace VQ::RPI
