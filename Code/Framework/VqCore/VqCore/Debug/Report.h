/*
 * These macros turn a check or a message into a call on the trace that ITrace::Instance() returns
 * at that moment. The three checking macros add the place of the call and report only when their
 * expression is false, while the printing one has no condition. None of them changes the control
 * flow of the caller, so code after a failed check still has to cope with the bad state.
 */
#pragma once
// Reporting macros over the trace in use. A failed check reports and the code
// goes on where it safely can; nothing here throws or aborts.

#include <VqCore/Debug/ITrace.h>

// The do/while (0) makes the macro one statement, so it can stand unbraced before an else. The
// expression is evaluated once, the message arguments only on failure, so they must not carry side
// effects the caller needs. At least a format has to follow the expression.
#define VQ_Assert(expression, ...)                                                                       \
    do                                                                                                   \
    {                                                                                                    \
        if (!(expression))                                                                               \
        {                                                                                                \
            ::VQ::Debug::ITrace::Instance().Assert(__FILE__, __LINE__, VQ_FUNCTION_SIGNATURE, __VA_ARGS__); \
        }                                                                                                \
    } while (0)

#define VQ_Error(window, expression, ...)                                                                       \
    do                                                                                                          \
    {                                                                                                           \
        if (!(expression))                                                                                      \
        {                                                                                                       \
            ::VQ::Debug::ITrace::Instance().Error(__FILE__, __LINE__, VQ_FUNCTION_SIGNATURE, window, __VA_ARGS__); \
        }                                                                                                       \
    } while (0)

// Passing false as the expression reports unconditionally, as GetProfilerCaptureLocation does.
#define VQ_Warning(window, expression, ...)                                                                       \
    do                                                                                                            \
    {                                                                                                             \
        if (!(expression))                                                                                        \
        {                                                                                                         \
            ::VQ::Debug::ITrace::Instance().Warning(__FILE__, __LINE__, VQ_FUNCTION_SIGNATURE, window, __VA_ARGS__); \
        }                                                                                                         \
    } while (0)

// Being a plain call, this evaluates its arguments each time, unlike the checks above.
#define VQ_Printf(window, ...) ::VQ::Debug::ITrace::Instance().Printf(window, __VA_ARGS__)
