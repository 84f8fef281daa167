#pragma once
// The process environment: reading, setting and removing variables, and the
// body of the console command that prints variables.

#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <span>

namespace VQ::Utils
{
    struct GetEnvErrorResult
    {
        enum class ErrorReason
        {
            VariableNotSet = 1,
            BufferTooSmall = 2,
        };
        ErrorReason m_errorReason = ErrorReason::VariableNotSet;
        std::size_t m_valueSize = 0; //!< the value's length; 0 when the variable is not set
    };

    //! The value's characters (a view into the caller's buffer, not NUL-terminated) or why there are none.
    using GetEnvOutcome = VQStd::variant<VQStd::string_view, GetEnvErrorResult>;

    //! Copies the variable's value to the start of the buffer; nothing is reported.
    GetEnvOutcome GetEnv(std::span<char> valueBuffer, const char* envname);
    bool IsEnvSet(const char* envname);
    bool SetEnv(const char* envname, const char* envvalue, bool overwrite);
    bool UnsetEnv(const char* envname);

    namespace Internal
    {
        //! What "os_GetEnv" does with its arguments: one "name=value" line per
        //! name on the trace's output (an empty value when unset or too long),
        //! or an error when no name is given.
        void PrintEnvVariables(std::span<const VQStd::string_view> names);
    } // namespace Internal
} // namespace VQ::Utils
