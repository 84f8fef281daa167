#include <Common/MeshLibraryMessages.h>

#include <VqCore/Debug/Report.h>

#include <OpenMesh/Core/System/omstream.hh>

#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>

namespace UsdImport
{
    namespace
    {
        thread_local const MeshLibraryContext* t_context = nullptr;

        //! One warning per line of the calling thread.
        void Report(const std::string& line)
        {
            if (!line.empty())
            {
                VQ_Warning("Mesh", false, "%s", MeshLibraryMessageText(line).c_str());
            }
        }

        //! What OpenMesh's error stream writes into once routed. The stream is one for
        //! the process, but its text is gathered line by line for each thread apart:
        //! the library's own buffer mixes the characters of threads that write at
        //! once, and would hand a line to the context of whichever thread ended it.
        class LineBuffer : public std::streambuf
        {
        protected:
            int_type overflow(int_type c) override
            {
                if (!traits_type::eq_int_type(c, traits_type::eof()))
                {
                    Append(traits_type::to_char_type(c));
                }
                return traits_type::not_eof(c);
            }

            std::streamsize xsputn(const char* text, std::streamsize count) override
            {
                for (std::streamsize i = 0; i < count; ++i)
                {
                    Append(text[i]);
                }
                return count;
            }

            // A flush hands over the part of a line written so far, as the library's own buffer does.
            int sync() override
            {
                Report(Line());
                Line().clear();
                return 0;
            }

        private:
            static std::string& Line()
            {
                thread_local std::string line;
                return line;
            }

            static void Append(char c)
            {
                if (c == '\n')
                {
                    Report(Line());
                    Line().clear();
                    return;
                }
                Line() += c;
            }
        };

        void RouteOnce()
        {
            static std::once_flag once;
            std::call_once(once, []() {
                static LineBuffer buffer;
                omerr().flush();
                omerr().rdbuf(&buffer);
            });
        }
    } // namespace

    MeshLibraryContext::MeshLibraryContext(std::string context)
        : m_context(std::move(context))
        , m_outer(t_context)
    {
        RouteOnce();
        t_context = this;
    }

    MeshLibraryContext::~MeshLibraryContext()
    {
        // Contexts usually end innermost first; one that ends before a context
        // opened inside it is taken out of the chain, so that none is left
        // pointing to it.
        if (t_context == this)
        {
            t_context = m_outer;
            return;
        }
        for (const MeshLibraryContext* inner = t_context; inner != nullptr; inner = inner->m_outer)
        {
            if (inner->m_outer == this)
            {
                inner->m_outer = m_outer;
                return;
            }
        }
    }

    std::string MeshLibraryMessageText(const std::string& line)
    {
        const std::string context = t_context != nullptr ? t_context->m_context : std::string("the mesh library");
        // "PolyMeshT::add_face: complex edge": the function's name says nothing to a user.
        std::string_view message(line);
        std::string_view function;
        if (const std::size_t colon = message.find(": "); colon != std::string_view::npos && message.substr(0, colon).find("::") != std::string_view::npos &&
            message.substr(0, colon).find(' ') == std::string_view::npos)
        {
            function = message.substr(message.rfind("::", colon) + 2, colon - message.rfind("::", colon) - 2);
            message.remove_prefix(colon + 2);
        }
        if (function == "add_face")
        {
            return context + ": a face left out (" + std::string(message) + ")";
        }
        return context + ": " + std::string(message);
    }
} // namespace UsdImport
