#pragma once
// Natural-order comparison: runs of decimal digits compare by value, so
// "file2" sorts before "file10". Byte-wise, case-sensitive, locale-free.

namespace VQStd::Internal
{
    //! Negative when left sorts first, 0 when equal, positive otherwise.
    int alphanum_impl(const char* left, const char* right);
} // namespace VQStd::Internal
