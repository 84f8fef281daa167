#pragma once
// Small value types shared by the console, its functors and every subsystem
// that declares console variables or commands.

#include <VqCore/Outcome/Outcome.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    //! Most entries of one command (name plus arguments) and longest functor name.
    inline constexpr std::size_t MaxConsoleCommandPlusArgs = 64;
    inline constexpr std::size_t MaxCVarStringLength = 256;

    //! The arguments of one command, without the command name; at most
    //! MaxConsoleCommandPlusArgs entries (the console cuts longer lists).
    using ConsoleCommandContainer = VQStd::vector<VQStd::string_view>;
    using CVarFixedString = VQStd::fixed_string<MaxCVarStringLength>;

    //! Bits the console interprets; the others are carried for callers.
    enum class ConsoleFunctorFlags : u32
    {
        Null = 0,
        IsReadOnly = 0x04,
        IsCheat = 0x08,
        IsInvisible = 0x10,
        IsDeprecated = 0x20,
        NeedsReload = 0x40,
        DontDuplicate = 0x100,
    };

    constexpr ConsoleFunctorFlags operator|(ConsoleFunctorFlags a, ConsoleFunctorFlags b)
    {
        return static_cast<ConsoleFunctorFlags>(static_cast<u32>(a) | static_cast<u32>(b));
    }
    constexpr ConsoleFunctorFlags operator&(ConsoleFunctorFlags a, ConsoleFunctorFlags b)
    {
        return static_cast<ConsoleFunctorFlags>(static_cast<u32>(a) & static_cast<u32>(b));
    }
    constexpr ConsoleFunctorFlags operator~(ConsoleFunctorFlags a) { return static_cast<ConsoleFunctorFlags>(~static_cast<u32>(a)); }
    //! True when the two sets share at least one bit.
    constexpr bool HasAnyFlag(ConsoleFunctorFlags flags, ConsoleFunctorFlags test) { return (flags & test) != ConsoleFunctorFlags::Null; }
    //! True when every bit of `test` is in `flags`.
    constexpr bool HasAllFlags(ConsoleFunctorFlags flags, ConsoleFunctorFlags test) { return (flags & test) == test; }

    enum class ConsoleSilentMode
    {
        Silent,
        NotSilent,
    };

    //! Origin tag of a command; passed through to events and deferred commands.
    enum class ConsoleInvokedFrom : u32
    {
        Default = 0,
    };

    enum class GetValueResult
    {
        Success,
        NotImplemented,
        TypeNotConvertible,
        ConsoleVarNotFound,
    };

    //! Text of a GetValueResult; empty for any other value.
    const char* GetEnumString(GetValueResult value);

    //! How a console variable guards its value.
    enum class ThreadSafety
    {
        RequiresLock,
        UseStdAtomic,
    };

    //! Success, or failure with the reason.
    using PerformCommandResult = Outcome<void, VQStd::string>;
} // namespace VQ
