#include <Lumora/RPI.Reflect/Shader/ShaderReloadDebugTracker.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Module/Environment.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr uint32_t EnabledVariableId = 0xBE8030ED;
        constexpr uint32_t IndentVariableId = 0x999FE98C;
        constexpr int IndentStep = 4;

        VQ::EnvironmentVariable<bool> s_enabled;
        VQ::EnvironmentVariable<int> s_indent;
    } // namespace

    void ShaderReloadDebugTracker::MakeReady()
    {
        if (!s_enabled.IsValid())
        {
            s_enabled = VQ::Environment::CreateVariable<bool>(EnabledVariableId, false);
        }
        if (!s_indent.IsValid())
        {
            s_indent = VQ::Environment::CreateVariable<int>(IndentVariableId, 0);
        }
    }

    void ShaderReloadDebugTracker::Shutdown()
    {
        s_enabled.Reset();
        s_indent.Reset();
    }

    bool ShaderReloadDebugTracker::IsEnabled()
    {
        MakeReady();
        return s_enabled.IsConstructed() && *s_enabled;
    }

    void ShaderReloadDebugTracker::AddIndent()
    {
        MakeReady();
        *s_indent += IndentStep;
    }

    void ShaderReloadDebugTracker::RemoveIndent()
    {
        MakeReady();
        // A close with no open section left (one opened before the tracker was shut down and started again, or an
        // unmatched EndSection) stays at the margin: a negative width would push every later line out of step.
        *s_indent = *s_indent > IndentStep ? *s_indent - IndentStep : 0;
    }

    int ShaderReloadDebugTracker::GetIndent()
    {
        MakeReady();
        return *s_indent;
    }

    void ShaderReloadDebugTracker::PrintLine(const char* lineFormat, const std::string& message)
    {
        VQ::Debug::ITrace& trace = VQ::Debug::ITrace::Instance();
        if (trace.GetTraceLogLevel() >= 3)
        {
            trace.Printf(Window, lineFormat, GetIndent(), "", message.c_str());
        }
    }
} // namespace VQ::RPI
