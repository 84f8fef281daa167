/*
 * Builds German and Turkish locales with localedef when the build folder lacks them, then switches
 * the process, and for one class the C++ streams too, to such a locale for an object's lifetime.
 * Each constructor goes through SelectProcessLocale, which calls BuiltOnce and, on the first
 * request for a name, Build. Build records the folder and sets LOCPATH, which has to happen before
 * setlocale can find the new locale. A constructor then tests what the locale really does before
 * it reports itself active, and otherwise leaves the reason in m_whyNot. Locale, LOCPATH and the
 * folder string are process-wide state, so nested objects must end in reverse order.
 */
#include <Common/DecimalCommaLocale.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace VqTest
{
    namespace
    {
        // Stays empty until a Build succeeds; both locales share the one folder, so a single
        // LOCPATH serves them.
        std::string& LocaleFolder()
        {
            static std::string folder;
            return folder;
        }

        // Asks for the two categories the tests rely on, number format and character case. The
        // error_code overloads turn a file system error into false instead of an exception.
        bool HasCompiledLocale(const std::filesystem::path& folder, const char* name)
        {
            std::error_code ignored;
            return std::filesystem::exists(folder / name / "LC_NUMERIC", ignored) && std::filesystem::exists(folder / name / "LC_CTYPE", ignored);
        }

        // Runs localedef, writing the compiled locale to `output`; returns its exit
        // status, or -1 when it could not be run.
        int RunLocaledef(const char* source, const std::filesystem::path& output)
        {
            const pid_t child = ::fork();
            if (child < 0)
            {
                return -1;
            }
            if (child == 0)
            {
                std::freopen("/dev/null", "w", stdout);
                std::freopen("/dev/null", "w", stderr);
                ::execlp("localedef", "localedef", "-i", source, "-f", "UTF-8", output.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // A signal can interrupt the wait, so EINTR retries; giving up there would leave the
            // child unreaped and its locale half written.
            int status = 0;
            while (::waitpid(child, &status, 0) < 0)
            {
                if (errno != EINTR)
                {
                    return -1;
                }
            }
            // A child whose execlp failed arrives here as 127, one ended by a signal as -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }

        //! Builds the locale `name` (`source` in UTF-8) into the build folder's test-locales.
        bool Build(const char* source, const char* name, std::string& whyNot)
        {
            // LOCPATH is inherited by child processes, and a relative path would change meaning
            // with the working directory.
            const std::filesystem::path folder = std::filesystem::absolute(VQ_TEST_LOCALE_FOLDER);
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            if (!HasCompiledLocale(folder, name))
            {
                // Process 4711 building de_DE works in building-de_DE-4711. Being inside the
                // target folder keeps the later rename on one file system, and the removal clears
                // what an earlier process with the same id may have left.
                const std::filesystem::path scratch = folder / ("building-" + std::string(source) + "-" + std::to_string(::getpid()));
                std::filesystem::remove_all(scratch, error);
                std::filesystem::create_directories(scratch, error);
                const int status = RunLocaledef(source, scratch / name);
                // localedef exits with 1 for warnings while still writing the locale.
                if (status != 0 && !HasCompiledLocale(scratch, name))
                {
                    whyNot = "localedef -i " + std::string(source) + " -f UTF-8 failed (exit " + std::to_string(status) +
                        "); scripts/setup installs the locales package it needs";
                    std::filesystem::remove_all(scratch, error);
                    return false;
                }
                // Another test program may have finished first; its copy serves as well.
                std::filesystem::rename(scratch / name, folder / name, error);
                std::filesystem::remove_all(scratch, error);
                // The rename's own error is not consulted, since it also fails when another
                // program's copy is already in place; only a usable locale at the target counts.
                if (!HasCompiledLocale(folder, name))
                {
                    whyNot = "the built locale could not be moved into " + folder.string();
                    return false;
                }
            }
            LocaleFolder() = folder.string();
            ::setenv("LOCPATH", LocaleFolder().c_str(), 1);
            return true;
        }

        //! Build() once per process and locale; later calls give the first one's answer.
        bool BuiltOnce(const char* source, const char* name, std::string* whyNot)
        {
            struct State
            {
                int built = 0; // 0 not tried, 1 built, -1 failed
                std::string reason;
            };
            // Held during the build as well, so a second thread asking for the same locale waits
            // for the answer instead of starting localedef again.
            static std::mutex mutex;
            static std::map<std::string, State> states;
            std::lock_guard<std::mutex> lock(mutex);
            State& state = states[name];
            if (state.built == 0)
            {
                state.built = Build(source, name, state.reason) ? 1 : -1;
            }
            if (state.built < 0 && whyNot)
            {
                *whyNot = state.reason;
            }
            return state.built > 0;
        }

        //! Builds and selects the locale for the whole process, keeping the one it replaces in `previous`.
        bool SelectProcessLocale(const char* source, const char* name, std::string& previous, std::string& whyNot)
        {
            const char* current = std::setlocale(LC_ALL, nullptr);
            // Copied at once because a later setlocale may overwrite the returned buffer. It is
            // set before anything can fail, as the destructors restore it unconditionally.
            previous = current ? current : "C";
            if (!BuiltOnce(source, name, &whyNot))
            {
                return false;
            }
            if (!std::setlocale(LC_ALL, name))
            {
                whyNot = std::string("setlocale(LC_ALL, \"") + name + "\") failed with LOCPATH=" + LocaleFolder();
                return false;
            }
            return true;
        }
    } // namespace

    bool EnsureDecimalCommaLocale(std::string* whyNot)
    {
        return BuiltOnce("de_DE", DecimalCommaLocaleName, whyNot);
    }

    const std::string& DecimalCommaLocalePath()
    {
        return LocaleFolder();
    }

    ScopedDecimalCommaLocale::ScopedDecimalCommaLocale()
    {
        if (!SelectProcessLocale("de_DE", DecimalCommaLocaleName, m_previous, m_whyNot))
        {
            return;
        }
        // Formatting a real number proves the separator: 1.5 must come out as "1,5".
        char probe[8];
        std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
        if (std::strcmp(probe, "1,5") != 0)
        {
            m_whyNot = std::string("the locale writes 1.5 as ") + probe;
            std::setlocale(LC_ALL, m_previous.c_str());
            return;
        }
        m_active = true;
    }

    ScopedDecimalCommaLocale::~ScopedDecimalCommaLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
    }

    ScopedDecimalCommaStreams::ScopedDecimalCommaStreams()
    {
        // m_process is the first member, so the C locale is already selected here, and it is
        // restored last, after the destructor body.
        if (!m_process.Active())
        {
            m_whyNot = m_process.WhyNot();
            return;
        }
        std::locale comma;
        try
        {
            comma = std::locale(DecimalCommaLocaleName);
        }
        catch (const std::runtime_error& error)
        {
            m_whyNot = std::string("std::locale(\"") + DecimalCommaLocaleName + "\") failed: " + error.what();
            return;
        }
        // Each call returns the locale it replaces, kept for the destructor. Setting m_selected
        // before the probe means a failed probe is still undone.
        m_global = std::locale::global(comma);
        m_out = std::cout.imbue(comma);
        m_err = std::cerr.imbue(comma);
        m_selected = true;
        std::ostringstream probe;
        probe << 1.5;
        if (probe.str() != "1,5")
        {
            m_whyNot = "a stream in the locale writes 1.5 as " + probe.str();
            return;
        }
        m_active = true;
    }

    ScopedDecimalCommaStreams::~ScopedDecimalCommaStreams()
    {
        if (m_selected)
        {
            std::cerr.imbue(m_err);
            std::cout.imbue(m_out);
            std::locale::global(m_global);
        }
    }

    ScopedTurkishLocale::ScopedTurkishLocale()
    {
        if (!SelectProcessLocale("tr_TR", TurkishLocaleName, m_previous, m_whyNot))
        {
            return;
        }
        // Turkish lower-cases 'I' to a dotless i, which takes two bytes in UTF-8, so the
        // single-byte tolower cannot return it and leaves 'I' alone.
        if (std::tolower('I') == 'i')
        {
            m_whyNot = "the locale lower-cases 'I' as 'i'";
            std::setlocale(LC_ALL, m_previous.c_str());
            return;
        }
        m_active = true;
    }

    ScopedTurkishLocale::~ScopedTurkishLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
    }
} // namespace VqTest
