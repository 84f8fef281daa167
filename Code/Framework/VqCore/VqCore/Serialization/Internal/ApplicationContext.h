#pragma once
// The load and save helpers take an optional serialize context; a caller that
// leaves it out means the one the running application reflected into.

namespace VQ
{
    class SerializeContext;
}

namespace VQ::Utils
{
    //! The given context, or the application's when none is given (null when there is no application).
    SerializeContext* ContextOrApplications(SerializeContext* context);
} // namespace VQ::Utils
