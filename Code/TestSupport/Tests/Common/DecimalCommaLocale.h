#pragma once
// A process locale whose decimal separator is a comma (de_DE.UTF-8), for the
// tests that prove a number's text form does not depend on the locale.
//
// The machine need not have the locale installed: the first call builds it
// with localedef into the build folder (test-locales/), which scripts/setup
// makes possible by installing Debian's `locales` sources. Test programs run
// in parallel, so the folder is built under a private name and renamed into
// place; whoever renames first wins and the others use that one.
//
// An editor host or QCoreApplication calls setlocale(LC_ALL, "") at start-up,
// so under a user's decimal-comma environment every process-locale number
// conversion (strtod, printf("%f")) reads and writes a comma. C++ streams
// follow the global std::locale and their own instead, which a host may set
// to the user's as well. These helpers put a test in exactly that situation.

#include <locale>
#include <string>

namespace VqTest
{
    //! Builds the decimal-comma locale once per build folder and points LOCPATH
    //! at it. Returns false, with the reason in `whyNot`, when it cannot be
    //! built (no localedef, no locale sources).
    bool EnsureDecimalCommaLocale(std::string* whyNot = nullptr);

    //! The folder to pass as LOCPATH to a child process, and the locale name to
    //! pass as LC_ALL. Valid after EnsureDecimalCommaLocale() returned true.
    const std::string& DecimalCommaLocalePath();
    inline constexpr const char* DecimalCommaLocaleName = "de_DE.UTF-8";

    //! Selects the decimal-comma locale for the whole process (LC_ALL) while it
    //! lives, and restores the previous locale when it goes. Active() tells
    //! whether the locale was selected and really writes "1,5" for 1.5.
    class ScopedDecimalCommaLocale
    {
    public:
        ScopedDecimalCommaLocale();
        ~ScopedDecimalCommaLocale();
        ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
        ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;

        bool Active() const { return m_active; }
        //! Why the locale is not active, for the failure message.
        const std::string& WhyNot() const { return m_whyNot; }

    private:
        std::string m_previous;
        std::string m_whyNot;
        bool m_active = false;
    };

    //! The decimal-comma locale on the C++ side as well, as a host that adopts
    //! the user's locale for its streams has it: besides the process locale of
    //! ScopedDecimalCommaLocale, the global std::locale (which every stream made
    //! from then on takes) and the locale of std::cout and std::cerr. Restores
    //! all of them when it goes. Active() tells whether all were selected and a
    //! new stream really writes "1,5" for 1.5.
    class ScopedDecimalCommaStreams
    {
    public:
        ScopedDecimalCommaStreams();
        ~ScopedDecimalCommaStreams();
        ScopedDecimalCommaStreams(const ScopedDecimalCommaStreams&) = delete;
        ScopedDecimalCommaStreams& operator=(const ScopedDecimalCommaStreams&) = delete;

        bool Active() const { return m_active; }
        //! Why the locales are not active, for the failure message.
        const std::string& WhyNot() const { return m_whyNot; }

    private:
        ScopedDecimalCommaLocale m_process;
        std::locale m_global;
        std::locale m_out;
        std::locale m_err;
        std::string m_whyNot;
        bool m_selected = false;
        bool m_active = false;
    };

    //! A process locale whose case rules are not ASCII's (tr_TR.UTF-8, where
    //! tolower('I') leaves 'I'), for the tests that prove a text's case folding
    //! does not depend on the locale. Built and selected like the one above;
    //! restores the previous locale when it goes.
    inline constexpr const char* TurkishLocaleName = "tr_TR.UTF-8";
    class ScopedTurkishLocale
    {
    public:
        ScopedTurkishLocale();
        ~ScopedTurkishLocale();
        ScopedTurkishLocale(const ScopedTurkishLocale&) = delete;
        ScopedTurkishLocale& operator=(const ScopedTurkishLocale&) = delete;

        bool Active() const { return m_active; }
        const std::string& WhyNot() const { return m_whyNot; }

    private:
        std::string m_previous;
        std::string m_whyNot;
        bool m_active = false;
    };
} // namespace VqTest
