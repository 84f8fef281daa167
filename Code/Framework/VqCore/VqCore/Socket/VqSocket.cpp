/*
 * Turns a numeric socket result into the name of its error code, for messages and logs.
 */
#include <VqCore/Socket/VqSocket.h>

namespace VQ::VqSock
{
    const char* GetStringForError(s32 errorNumber)
    {
        // The enum has s32 as its fixed underlying type, so casting any number is well defined,
        // even one that matches no enumerator.
        switch (static_cast<VqSockError>(errorNumber))
        {
// Builds the case and its text from one name, so the two cannot drift apart: -5 gives
// "VqSockError::eVSE_EAFNOSUPPORT". The results are string literals, valid for the whole run and
// not to be freed.
#define VQ_SOCK_ERROR_TEXT(name) \
    case VqSockError::name:      \
        return "VqSockError::" #name;
            VQ_SOCK_ERROR_TEXT(eVSE_NO_ERROR)
            VQ_SOCK_ERROR_TEXT(eVSE_SOCKET_INVALID)
            VQ_SOCK_ERROR_TEXT(eVSE_EACCES)
            VQ_SOCK_ERROR_TEXT(eVSE_EADDRINUSE)
            VQ_SOCK_ERROR_TEXT(eVSE_EADDRNOTAVAIL)
            VQ_SOCK_ERROR_TEXT(eVSE_EAFNOSUPPORT)
            VQ_SOCK_ERROR_TEXT(eVSE_EALREADY)
            VQ_SOCK_ERROR_TEXT(eVSE_EBADF)
            VQ_SOCK_ERROR_TEXT(eVSE_ECONNABORTED)
            VQ_SOCK_ERROR_TEXT(eVSE_ECONNREFUSED)
            VQ_SOCK_ERROR_TEXT(eVSE_ECONNRESET)
            VQ_SOCK_ERROR_TEXT(eVSE_EFAULT)
            VQ_SOCK_ERROR_TEXT(eVSE_EHOSTDOWN)
            VQ_SOCK_ERROR_TEXT(eVSE_EINPROGRESS)
            VQ_SOCK_ERROR_TEXT(eVSE_EINTR)
            VQ_SOCK_ERROR_TEXT(eVSE_EINVAL)
            VQ_SOCK_ERROR_TEXT(eVSE_EISCONN)
            VQ_SOCK_ERROR_TEXT(eVSE_EMFILE)
            VQ_SOCK_ERROR_TEXT(eVSE_EMSGSIZE)
            VQ_SOCK_ERROR_TEXT(eVSE_ENETUNREACH)
            VQ_SOCK_ERROR_TEXT(eVSE_ENOBUFS)
            VQ_SOCK_ERROR_TEXT(eVSE_ENOPROTOOPT)
            VQ_SOCK_ERROR_TEXT(eVSE_ENOTCONN)
            VQ_SOCK_ERROR_TEXT(eVSE_ENOTINITIALISED)
            VQ_SOCK_ERROR_TEXT(eVSE_EOPNOTSUPP)
            VQ_SOCK_ERROR_TEXT(eVSE_EPIPE)
            VQ_SOCK_ERROR_TEXT(eVSE_EPROTONOSUPPORT)
            VQ_SOCK_ERROR_TEXT(eVSE_ETIMEDOUT)
            VQ_SOCK_ERROR_TEXT(eVSE_ETOOMANYREFS)
            VQ_SOCK_ERROR_TEXT(eVSE_EWOULDBLOCK)
            VQ_SOCK_ERROR_TEXT(eVSE_EWOULDBLOCK_CONN)
            VQ_SOCK_ERROR_TEXT(eVSE_MISC_ERROR)
#undef VQ_SOCK_ERROR_TEXT
        }
        // Reached by numbers without a case, such as -31 or a positive byte count like 5. Zero
        // does have a case and gives the eVSE_NO_ERROR text.
        return "(invalid)";
    }
} // namespace VQ::VqSock
