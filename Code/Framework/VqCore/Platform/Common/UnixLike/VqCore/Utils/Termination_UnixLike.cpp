/*
 * Ends the process through abort, without running exit handlers; the message box request does
 * nothing here.
 */
#include <VqCore/Utils/Termination.h>

#include <VqCore/base.h>

#include <cstdlib>

namespace VQ::Utils
{
    void RequestAbnormalTermination()
    {
        abort();
    }

    void NativeErrorMessageBox(const char* title, const char* message)
    {
        VQ_UNUSED(title);
        VQ_UNUSED(message);
    }
} // namespace VQ::Utils
