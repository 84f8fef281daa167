#pragma once
// The few POSIX descriptor calls the portable file code needs, kept behind
// one name so that callers do not include platform headers.

#include <cstdio>

namespace VQ::IO::Posix
{
    int Fileno(FILE* stream);
    //! True when the descriptor is a terminal whose TERM names a known ANSI-capable terminal.
    bool SupportsAnsiEscapes(int fileDescriptor);
} // namespace VQ::IO::Posix

namespace VQ::IO::PosixInternal
{
    int Dup(int fileDescriptor);
    int Dup2(int fileDescriptor, int targetDescriptor);
} // namespace VQ::IO::PosixInternal
