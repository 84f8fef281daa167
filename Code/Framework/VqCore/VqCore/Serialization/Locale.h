#pragma once
// Number text that means the same in every locale. An editor host or a
// QCoreApplication selects the user's locale for the whole process at start-up,
// after which the C library reads and writes numbers with that locale's decimal
// separator ("0,5" under de_DE). Files, messages, settings, console text and
// script values must not change with it.
//
// ScopedSerializationLocale switches the calling thread to the "C" locale while
// data is written or parsed. Scopes nest: the thread returns to the locale it
// had before the outermost one only when the last of them ends, so a helper
// that holds its own scope does not drop its caller's.
//
// The functions below are the same conversions as vsnprintf, strtod and
// strtoll under the "C" locale, whatever the process or thread locale.

#include <VqCore/base.h>

#include <cstdarg>
#include <cstddef>

namespace VQ::Locale
{
    class ScopedSerializationLocale
    {
    public:
        explicit ScopedSerializationLocale(bool activate = true);
        ~ScopedSerializationLocale();

        ScopedSerializationLocale(const ScopedSerializationLocale&) = delete;
        ScopedSerializationLocale& operator=(const ScopedSerializationLocale&) = delete;

        //! Makes the "C" locale the thread's locale, undoing an earlier activation of this scope first.
        void ActivatePlatform();
        //! Ends this scope's hold; the thread gets its earlier locale back once no scope holds it. Nothing when not active.
        void DeactivatePlatform();

        // The serialization code calls the same two steps by these names.
        void Activate() { ActivatePlatform(); }
        void Deactivate() { DeactivatePlatform(); }

    private:
        void* m_thread = nullptr; //!< the activating thread's record of its scopes while active
        bool m_active = false;
    };

    //! vsnprintf under the "C" locale.
    int FormatV(char* buffer, std::size_t size, const char* format, va_list args);
    //! vswprintf under the "C" locale.
    int FormatV(wchar_t* buffer, std::size_t size, const wchar_t* format, va_list args);
    //! snprintf under the "C" locale.
    VQ_PRINTF_FORMAT(3, 4) int Format(char* buffer, std::size_t size, const char* format, ...);

    //! strtod under the "C" locale: the same texts are read, `end` and errno are set the same way.
    double ParseDouble(const char* text, char** end = nullptr);
    //! strtof under the "C" locale.
    float ParseFloat(const char* text, char** end = nullptr);

    //! White space as the "C" locale classes it (space, \t \n \v \f \r); a user's locale may add bytes of its charset.
    inline bool IsBlank(char c)
    {
        return c == ' ' || (c >= '\t' && c <= '\r');
    }

    //! Whether a base-0 or base-2 integer text may also be written in binary ("0b101", "-0B1").
    enum class BinaryPrefix
    {
        Refused,
        Accepted,
    };

    //! strtoll under the "C" locale: white space as "C" classes it (space, \t \n \v \f \r), an optional sign, and
    //! with base 0 a "0x"/"0X" hex, leading-0 octal or decimal number. `end` is set past the digits, or to `text` when
    //! there are none; out of range gives the nearer limit and sets errno to ERANGE, a base outside 0 and 2..36 gives 0
    //! and EINVAL. errno is left alone otherwise.
    long long ParseLongLong(const char* text, char** end = nullptr, int base = 0, BinaryPrefix binary = BinaryPrefix::Refused);
    //! strtoull under the "C" locale: read as ParseLongLong, a minus negates the value in unsigned arithmetic
    //! ("-1" is the largest value), and only a magnitude past the unsigned range saturates (with ERANGE).
    unsigned long long ParseUnsignedLongLong(
        const char* text, char** end = nullptr, int base = 0, BinaryPrefix binary = BinaryPrefix::Refused);
} // namespace VQ::Locale
