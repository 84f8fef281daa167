#pragma once
// Switches the calling thread to the "C" locale while data is written or
// parsed, so numbers always use a decimal point whatever the user's locale.
// Only the calling thread is affected; on the way out the thread returns to
// the global locale.

namespace VQ::Locale
{
    class ScopedSerializationLocale
    {
    public:
        explicit ScopedSerializationLocale(bool activate = true);
        ~ScopedSerializationLocale();

        ScopedSerializationLocale(const ScopedSerializationLocale&) = delete;
        ScopedSerializationLocale& operator=(const ScopedSerializationLocale&) = delete;

        //! Makes a fresh "C" locale the thread's locale, undoing an earlier activation first.
        void ActivatePlatform();
        //! Returns the thread to the global locale and frees the "C" locale; nothing when not active.
        void DeactivatePlatform();

        // The serialization code calls the same two steps by these names.
        void Activate() { ActivatePlatform(); }
        void Deactivate() { DeactivatePlatform(); }

    private:
        void* m_locale = nullptr; //!< the platform's locale handle while active
        bool m_active = false;
    };
} // namespace VQ::Locale
