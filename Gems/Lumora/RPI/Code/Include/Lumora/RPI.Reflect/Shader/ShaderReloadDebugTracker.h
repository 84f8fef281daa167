#pragma once
// An indented trace of the shader hot-reload path: code opens nested sections
// and prints lines inside them, each line indented by the current depth. Off
// unless some module sets the process-wide switch (environment variable
// 0xBE8030ED); while off every operation costs one flag test. The switch and
// the indentation are shared by every module and by every thread, without a
// lock: sections of two threads interleave.
//
//   ShaderReloadDebugTracker::ScopedSection section("{%p}->Shader::OnReload", this);
//   ShaderReloadDebugTracker::Printf("%s changed", name);

#include <VqCore/std/string/string.h>

#include <cstdio>
#include <string>

namespace VQ::RPI
{
    class ShaderReloadDebugTracker
    {
    public:
        static constexpr const char* Window = "ShaderReloadDebug";
        static constexpr std::size_t SectionTextCapacity = 1024;

        //! Creates or joins the shared switch and indentation; every other operation calls it.
        static void MakeReady();
        static void Init() { MakeReady(); }
        //! Drops this module's hold on both; they end with their last holder.
        static void Shutdown();

        static bool IsEnabled();
        static void AddIndent();
        static void RemoveIndent();
        static int GetIndent();

        template<class... Args>
        static void Printf(const char* format, Args... args)
        {
            if (IsEnabled())
            {
                PrintLine("%*s %s \n", Format(format, args...));
            }
        }

        template<class... Args>
        static void BeginSection(const char* format, Args... args)
        {
            if (IsEnabled())
            {
                PrintLine("%*s [BEGIN] %s \n", Format(format, args...));
                AddIndent();
            }
        }

        template<class... Args>
        static void EndSection(const char* format, Args... args)
        {
            if (IsEnabled())
            {
                const std::string message = Format(format, args...);
                RemoveIndent();
                PrintLine("%*s [_END_] %s \n", message);
            }
        }

        //! Opens a section for its lifetime; a section opened while tracing was off prints nothing at its end,
        //! and one whose tracing stopped meanwhile prints no end but still gives its indentation back.
        class ScopedSection
        {
        public:
            template<class... Args>
            explicit ScopedSection(const char* format, Args... args)
            {
                if (IsEnabled())
                {
                    m_text = Format(format, args...);
                    if (m_text.size() > SectionTextCapacity)
                    {
                        m_text.resize(SectionTextCapacity);
                    }
                    BeginSection("%s", m_text.c_str());
                    m_shouldEndSection = true;
                }
            }
            ~ScopedSection()
            {
                if (!m_shouldEndSection)
                {
                    return;
                }
                if (IsEnabled())
                {
                    EndSection("%s", m_text.c_str());
                }
                else
                {
                    // Tracing stopped while the section was open: no end line, but the depth it added goes,
                    // or every later trace would come out one level deeper.
                    RemoveIndent();
                }
            }
            ScopedSection(const ScopedSection&) = delete;
            ScopedSection& operator=(const ScopedSection&) = delete;

        private:
            std::string m_text;
            bool m_shouldEndSection = false;
        };

    private:
        template<class... Args>
        static std::string Format(const char* format, Args... args)
        {
            if constexpr (sizeof...(Args) == 0)
            {
                return format ? format : "";
            }
            else
            {
                const int length = std::snprintf(nullptr, 0, format, args...);
                if (length <= 0)
                {
                    return {};
                }
                std::string text(static_cast<std::size_t>(length), '\0');
                std::snprintf(text.data(), text.size() + 1, format, args...);
                return text;
            }
        }

        //! Prints at trace log level 3 and above, indented by the current indentation.
        static void PrintLine(const char* lineFormat, const std::string& message);
    };
} // namespace VQ::RPI
