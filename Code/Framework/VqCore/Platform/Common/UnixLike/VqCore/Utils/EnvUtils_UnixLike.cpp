/*
 * Reads and changes the process environment, and prints variables for the os_GetEnv console
 * command. GetEnv copies a value into the caller's buffer or reports the length it needs, and
 * PrintEnvVariables uses that length to retry with a larger buffer.
 */
#include <VqCore/Utils/EnvUtils.h>

#include <VqCore/Console/ConsoleFunctor.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/std/string/fixed_string.h>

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
        // An exact fit is accepted because no terminator is stored: a 5-character value fits a
        // 5-byte buffer.
        if (length > valueBuffer.size())
        {
            return GetEnvErrorResult{GetEnvErrorResult::ErrorReason::BufferTooSmall, length};
        }
        // The copy matters, since a later setenv or unsetenv may invalidate the pointer getenv
        // gave. Use the returned view's length, as the buffer is not terminated here.
        memcpy(valueBuffer.data(), value, length);
        return VQStd::string_view(valueBuffer.data(), length);
    }

    // A variable set to empty text counts as set.
    bool IsEnvSet(const char* envname)
    {
        return getenv(envname) != nullptr;
    }

    // With overwrite false, an existing variable keeps its value and the call still returns true.
    bool SetEnv(const char* envname, const char* envvalue, bool overwrite)
    {
        return setenv(envname, envvalue, overwrite ? 1 : 0) != -1;
    }

    // Removing a variable that is not set also succeeds.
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
            for (VQStd::string_view name : names)
            {
                // A name that does not fit is reported by the fixed string and left empty.
                const VQStd::fixed_string<1024> envName(name.data(), name.size());

                // The value is printed whole, however long: cut or left out, a set variable would read as
                // empty. The buffer grows to the length that GetEnv reports.
                VQStd::string value(8192, '\0');
                GetEnvOutcome outcome = GetEnv(std::span<char>(value.data(), value.size()), envName.c_str());
                if (const auto* error = std::get_if<GetEnvErrorResult>(&outcome);
                    error && error->m_errorReason == GetEnvErrorResult::ErrorReason::BufferTooSmall)
                {
                    // A value of 10000 characters fails against the first 8192 bytes, reports
                    // 10000, and fits on the second try.
                    value.resize(error->m_valueSize);
                    outcome = GetEnv(std::span<char>(value.data(), value.size()), envName.c_str());
                }
                // The view points into value's own storage, so just its size is used for the
                // resize. An unset variable gives length 0 and prints as the name and "=".
                const VQStd::string_view* found = std::get_if<VQStd::string_view>(&outcome);
                value.resize(found ? found->size() : 0);

                VQStd::string line(envName.c_str(), envName.size());
                line += '=';
                line += value;
                line += '\n';
                Debug::ITrace::Instance().Output("os_GetEnv", line.c_str());
            }
        }
    } // namespace Internal

    namespace
    {
        void os_GetEnv(const ConsoleCommandContainer& arguments)
        {
            Internal::PrintEnvVariables(std::span<const VQStd::string_view>(arguments.data(), arguments.size()));
        }

        VQ_CONSOLEFREEFUNC(os_GetEnv, static_cast<ConsoleFunctorFlags>(0x101),
            "Queries the OS for an environment variable with the specified name(s).\n"
            "Each argument is the name of the environment variable to query.\n"
            "Multiple arguments can be specified and each of their values are output on separate lines.\n"
            "Usage: os_GetEnv PATH\n"
            "Usage: os_GetEnv LD_LIBRARY_PATH HOME\n");
    } // namespace
} // namespace VQ::Utils
