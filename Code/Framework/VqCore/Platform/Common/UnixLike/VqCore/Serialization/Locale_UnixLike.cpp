#include <VqCore/Serialization/Locale.h>

#include <locale.h>

namespace VQ::Locale
{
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
        const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (cLocale == static_cast<locale_t>(0))
        {
            return;
        }
        uselocale(cLocale);
        m_locale = cLocale;
        m_active = true;
    }

    void ScopedSerializationLocale::DeactivatePlatform()
    {
        if (!m_active)
        {
            return;
        }
        uselocale(LC_GLOBAL_LOCALE);
        freelocale(static_cast<locale_t>(m_locale));
        m_locale = nullptr;
        m_active = false;
    }
} // namespace VQ::Locale
