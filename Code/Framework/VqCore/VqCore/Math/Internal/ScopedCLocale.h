#pragma once
// Makes the "C" locale the calling thread's locale for the scope, so number
// texts use a decimal point whatever the process locale is.

#include <locale.h>

namespace VQ::Internal
{
    class ScopedCLocale
    {
    public:
        ScopedCLocale()
            : m_locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0)))
        {
            if (m_locale)
            {
                m_previous = uselocale(m_locale);
            }
        }

        ~ScopedCLocale()
        {
            if (m_locale)
            {
                uselocale(m_previous);
                freelocale(m_locale);
            }
        }

        ScopedCLocale(const ScopedCLocale&) = delete;
        ScopedCLocale& operator=(const ScopedCLocale&) = delete;

    private:
        locale_t m_locale;
        locale_t m_previous = static_cast<locale_t>(0);
    };
} // namespace VQ::Internal
