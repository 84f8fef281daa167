#include <VqCore/Utils/EnvUtils.h>

#include <VqCore/Debug/Report.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VQ::Utils
{
    GetEnvOutcome GetEnv(std::span<char> valueBuffer, const char* envname)
    {
        const char* value = getenv(envname);
        if (!value)
        {
            return GetEnvErrorResult{GetEnvErrorResult::ErrorReason::VariableNotSet, 0};
        }
        const std::size_t length = strlen(value);
        if (length > valueBuffer.size())
        {
            return GetEnvErrorResult{GetEnvErrorResult::ErrorReason::BufferTooSmall, length};
        }
        memcpy(valueBuffer.data(), value, length);
        return VQStd::string_view(valueBuffer.data(), length);
    }

    bool IsEnvSet(const char* envname)
    {
        return getenv(envname) != nullptr;
    }

    bool SetEnv(const char* envname, const char* envvalue, bool overwrite)
    {
        return setenv(envname, envvalue, overwrite ? 1 : 0) != -1;
    }

    bool UnsetEnv(const char* envname)
    {
        return unsetenv(envname) != -1;
    }

    namespace Internal
    {
        void PrintEnvVariables(std::span<const VQStd::string_view> names)
        {
            if (names.empty())
            {
                VQ_Error("os_GetEnv", false, "No environment variable name has been supplied.");
                return;
            }
            constexpr std::size_t NameCapacity = 1024;
            constexpr std::size_t ValueCapacity = 8192;
            for (VQStd::string_view name : names)
            {
                // A name that does not fit is reported the way the fixed string reports it, and left empty.
                char envName[NameCapacity + 1];
                VQ_Assert(name.size() <= NameCapacity, "New string size of %zu cannot fit in a fixed_string of size %zu", name.size(),
                    NameCapacity);
                const std::size_t nameLength = name.size() <= NameCapacity ? name.size() : 0;
                memcpy(envName, name.data(), nameLength);
                envName[nameLength] = '\0';

                char value[ValueCapacity + 1];
                const GetEnvOutcome outcome = GetEnv(std::span<char>(value, ValueCapacity), envName);
                const VQStd::string_view* found = std::get_if<VQStd::string_view>(&outcome);
                value[found ? found->size() : 0] = '\0';

                char line[ValueCapacity + 1];
                // A line longer than the buffer is cut, as the fixed string would cut it.
                if (snprintf(line, sizeof(line), "%.*s=%s\n", static_cast<int>(nameLength), envName, value) < 0)
                {
                    line[0] = '\0';
                }
                Debug::ITrace::Instance().Output("os_GetEnv", line);
            }
        }
    } // namespace Internal
} // namespace VQ::Utils
