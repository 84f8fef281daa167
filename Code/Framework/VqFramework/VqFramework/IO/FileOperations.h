#pragma once
// C-library-like conveniences over whatever file IO the process has installed
// (FileIOBase::GetInstance at the time of the call): formatted printing,
// character and line reads, moves with a safe replace, temporary names.
// They hold no state and report through the trace.

#include <VqCore/IO/FileIO.h>
#include <VqCore/std/string/string.h>

#include <cstdarg>

namespace VQ::IO
{
    //! Characters written, or a negative value; texts past 1023 characters are refused.
    s64 Print(HandleType handle, const char* format, ...) VQ_PRINTF_FORMAT(2, 3);
    s64 PrintV(HandleType handle, const char* format, va_list args);
    //! Copy, then remove the source; the source stays when the copy fails.
    Result Move(const char* sourceFilePath, const char* destinationFilePath);
    //! Replaces an existing destination so that it can be put back when the move fails.
    Result SmartMove(const char* sourceFilePath, const char* destinationFilePath);
    //! A free "$tmp<n>_<name>" beside the file; only chosen, never created.
    bool CreateTempFileName(const char* file, VQStd::string& tempFile);
    //! The byte as 0 to 255, or -1 at the end or on a failed read.
    int GetC(HandleType file);
    //! Steps back one byte and overwrites it with the character, which the next read returns.
    int UnGetC(int character, HandleType file);
    //! One line without its terminator ("\n", "\r" or "\r\n"); null at the end.
    char* FGetS(char* buffer, u64 bufferSize, HandleType file);
    int FPutS(const char* buffer, HandleType file);
} // namespace VQ::IO
