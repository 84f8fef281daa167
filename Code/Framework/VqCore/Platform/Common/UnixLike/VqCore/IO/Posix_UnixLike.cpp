/*
 * Passes descriptor calls straight through, results and errno unchanged, and decides whether a
 * descriptor leads to a terminal whose TERM name is known to take ANSI escapes.
 */
#include <VqCore/IO/Posix.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace VQ::IO::Posix
{
    int Fileno(FILE* stream)
    {
        return fileno(stream);
    }

    bool SupportsAnsiEscapes(int fileDescriptor)
    {
        // Output redirected to a file or pipe is refused here, whatever TERM says.
        if (!isatty(fileDescriptor))
        {
            return false;
        }
        constexpr std::size_t TermBufferSize = 256;
        const char* term = std::getenv("TERM");
        if (!term || std::strlen(term) >= TermBufferSize)
        {
            return false;
        }
        static constexpr const char* AnsiTerminals[] = {
            "xterm", "linux", "tmux", "screen", "xterm-color", "rxvt-unicode",
            "tmux-256color", "xterm-256color", "screen-256color", "rxvt-unicode-256color",
        };
        for (const char* known : AnsiTerminals)
        {
            // Whole names must match, case included: "xterm-direct" is refused although it begins
            // with "xterm".
            if (std::strcmp(term, known) == 0)
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQ::IO::Posix

namespace VQ::IO::PosixInternal
{
    int Dup(int fileDescriptor)
    {
        return dup(fileDescriptor);
    }

    int Dup2(int fileDescriptor, int targetDescriptor)
    {
        // An open targetDescriptor is closed first, unless both numbers are equal.
        return dup2(fileDescriptor, targetDescriptor);
    }
} // namespace VQ::IO::PosixInternal
