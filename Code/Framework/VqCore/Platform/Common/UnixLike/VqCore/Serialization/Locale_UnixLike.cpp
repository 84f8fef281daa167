#include <VqCore/Serialization/Locale.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <locale.h>
#include <stdlib.h>

namespace VQ::Locale
{
    namespace
    {
        //! One "C" locale object for the process: a locale handle may be the current locale of any number of threads.
        locale_t CLocale()
        {
            static const locale_t handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
            return handle;
        }

        //! The serialization scopes a thread holds, and the locale it had before the first of them.
        struct ThreadScopes
        {
            int m_depth = 0;
            locale_t m_before = LC_GLOBAL_LOCALE;
        };
        thread_local ThreadScopes t_scopes;

        //! The thread's current locale swapped for "C" for one call.
        class CallInCLocale
        {
        public:
            CallInCLocale()
                : m_previous(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0))
            {
            }
            ~CallInCLocale()
            {
                if (m_previous)
                {
                    uselocale(m_previous);
                }
            }
            CallInCLocale(const CallInCLocale&) = delete;
            CallInCLocale& operator=(const CallInCLocale&) = delete;

        private:
            locale_t m_previous;
        };
    } // namespace

    ScopedSerializationLocale::ScopedSerializationLocale(bool activate)
    {
        if (activate)
        {
            ActivatePlatform();
        }
    }

    ScopedSerializationLocale::~ScopedSerializationLocale()
    {
        DeactivatePlatform();
    }

    void ScopedSerializationLocale::ActivatePlatform()
    {
        DeactivatePlatform();
        const locale_t cLocale = CLocale();
        if (cLocale == static_cast<locale_t>(0))
        {
            return;
        }
        const locale_t previous = uselocale(cLocale);
        if (t_scopes.m_depth++ == 0)
        {
            t_scopes.m_before = previous;
        }
        m_thread = &t_scopes;
        m_active = true;
    }

    void ScopedSerializationLocale::DeactivatePlatform()
    {
        if (!m_active)
        {
            return;
        }
        m_active = false;
        // A scope ended on another thread than the one it switched cannot give that thread its locale back.
        if (m_thread != &t_scopes)
        {
            return;
        }
        m_thread = nullptr;
        if (--t_scopes.m_depth == 0)
        {
            uselocale(t_scopes.m_before);
        }
    }

    int FormatV(char* buffer, std::size_t size, const char* format, va_list args)
    {
        const CallInCLocale cLocale;
        return std::vsnprintf(buffer, size, format, args);
    }

    int FormatV(wchar_t* buffer, std::size_t size, const wchar_t* format, va_list args)
    {
        const CallInCLocale cLocale;
        return std::vswprintf(buffer, size, format, args);
    }

    int Format(char* buffer, std::size_t size, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        const int length = FormatV(buffer, size, format, args);
        va_end(args);
        return length;
    }

    double ParseDouble(const char* text, char** end)
    {
        const locale_t cLocale = CLocale();
        return cLocale ? strtod_l(text, end, cLocale) : std::strtod(text, end);
    }

    float ParseFloat(const char* text, char** end)
    {
        const locale_t cLocale = CLocale();
        return cLocale ? strtof_l(text, end, cLocale) : std::strtof(text, end);
    }
} // namespace VQ::Locale
