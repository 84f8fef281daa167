#pragma once
// OpenMesh writes its complaints ("PolyMeshT::add_face: complex edge") to a
// stream of its own, standard error unless told otherwise: past the trace,
// without a word of which mesh they concern, and with the C++ function that
// wrote them. While a MeshLibraryContext lives, the first of them in the
// process having routed that stream into the trace, each such line of its
// thread becomes one trace warning (window "Mesh") that names what is read:
//
//     <context>: a face left out (complex edge)
//
// A message of another function keeps its text without the function's name.
// Outside every context the lines name "the mesh library" as the context.

#include <string>

namespace UsdImport
{
    class MeshLibraryContext
    {
    public:
        //! context: what the mesh library works on ("mesh file /m/arm.stl").
        explicit MeshLibraryContext(std::string context);
        ~MeshLibraryContext();
        MeshLibraryContext(const MeshLibraryContext&) = delete;
        MeshLibraryContext& operator=(const MeshLibraryContext&) = delete;

    private:
        std::string m_context;
        //! The context this one was opened in; changed when that one ends first.
        mutable const MeshLibraryContext* m_outer = nullptr;

        friend std::string MeshLibraryMessageText(const std::string& line);
    };

    //! The warning's text of one line the mesh library wrote, in the
    //! innermost context of the calling thread.
    std::string MeshLibraryMessageText(const std::string& line);
} // namespace UsdImport
