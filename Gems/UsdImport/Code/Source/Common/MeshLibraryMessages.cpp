#include <Common/MeshLibraryMessages.h>

#include <VqCore/Debug/Report.h>

#include <OpenMesh/Core/System/omstream.hh>

#include <iostream>
#include <mutex>
#include <string_view>

namespace UsdImport
{
    namespace
    {
        thread_local const MeshLibraryContext* t_context = nullptr;

        //! Where OpenMesh's error stream writes once routed: each line it
        //! hands over (it hands them over at every line break) to the trace.
        struct TraceTarget
        {
            TraceTarget& operator<<(const std::string& text)
            {
                std::string_view rest(text);
                while (!rest.empty())
                {
                    const std::size_t end = rest.find('\n');
                    const std::string_view line = rest.substr(0, end);
                    if (!line.empty())
                    {
                        VQ_Warning("Mesh", false, "%s", MeshLibraryMessageText(std::string(line)).c_str());
                    }
                    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                }
                return *this;
            }
        };

        void RouteOnce()
        {
            static std::once_flag once;
            std::call_once(once, []() {
                static TraceTarget target;
                omerr().disconnect(std::cerr);
                omerr().connect(target);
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
        t_context = m_outer;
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
