#pragma once
// Consistency checks of the heap: reported through the trace, then the heap goes on.

#include <VqCore/Debug/Report.h>

#define HPHA_ASSERT(condition, expressionText) \
    VQ_Assert(condition, "HPHA Assert, expression: \"%s\"", expressionText)

#define HPHA_ASSERT_REASON(condition, expressionText, reason) \
    VQ_Assert(condition, "HPHA Assert, expression: \"%s\", possible reason: \"%s\"", expressionText, reason)
