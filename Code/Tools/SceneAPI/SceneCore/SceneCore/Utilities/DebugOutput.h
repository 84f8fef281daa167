#pragma once
// The sink a graph object describes itself into (GetDebugOutput): each Write
// appends a tab-indented "name: value" line to the text and, for most value
// types, a typed (name, value) entry to the node being filled. Lists are
// summarised by their count and a hash of their elements, so two exports can
// be compared without printing every vertex.
//
// The list hash folds each element's hash with CombineHash, starting at 0.
// Numbers, floats (negative zero as zero), vectors and nested lists hash
// here; a record type joins by declaring `VQ::u64 DebugHash(const Record&)` in
// its own namespace that combines its values in declared order.

#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/Utils/HashCombine.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstring>
#include <utility>

namespace VQ
{
    class ReflectContext;
}
namespace VQ::SceneAPI::Containers
{
    class Scene;
}
namespace VQ::SceneAPI::Events
{
    class ExportProductList;
}

namespace VQ::SceneAPI::Utilities
{
    struct DebugNode
    {
        VQ_TYPE_INFO(DebugNode, "{490B9D4C-1847-46EB-BEBC-49812E104626}");

        VQStd::string m_name;
        VQStd::string m_path;
        VQStd::string m_type;
        VQStd::vector<VQStd::pair<VQStd::string, VQStd::any>> m_data;

        //! "Name", "Path", "Type" and "Data" to a serialize context.
        static void Reflect(VQ::ReflectContext* context);
    };

    //! seed XOR (value + 0x9E3779B9 + (seed << 6) + (seed >> 2)), wrapping.
    constexpr VQ::u64 CombineHash(VQ::u64 seed, VQ::u64 value) { return VQ::HashCombine64(seed, value); }

    inline VQ::u64 DebugHash(VQ::u32 value) { return value; }
    inline VQ::u64 DebugHash(VQ::s32 value) { return static_cast<VQ::u64>(static_cast<VQ::s64>(value)); }
    inline VQ::u64 DebugHash(float value)
    {
        if (value == 0.0f)
        {
            return 0; // both zeros alike
        }
        VQ::u32 bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }
    inline VQ::u64 DebugHash(const VQ::Vector2& value) { return CombineHash(CombineHash(0, DebugHash(value.GetX())), DebugHash(value.GetY())); }
    inline VQ::u64 DebugHash(const VQ::Vector3& value)
    {
        return CombineHash(CombineHash(CombineHash(0, DebugHash(value.GetX())), DebugHash(value.GetY())), DebugHash(value.GetZ()));
    }
    inline VQ::u64 DebugHash(const VQ::Vector4& value)
    {
        VQ::u64 seed = CombineHash(CombineHash(0, DebugHash(value.GetX())), DebugHash(value.GetY()));
        return CombineHash(CombineHash(seed, DebugHash(value.GetZ())), DebugHash(value.GetW()));
    }
    template<class T>
    VQ::u64 DebugHash(const VQStd::vector<T>& list)
    {
        VQ::u64 seed = 0;
        for (const T& element : list)
        {
            seed = CombineHash(seed, DebugHash(element));
        }
        return seed;
    }

    class DebugOutput
    {
    public:
        explicit DebugOutput(DebugNode node = {})
            : m_debugNode(std::move(node))
        {
        }

        //! A line, no entry.
        void Write(const char* name, const char* data);
        void Write(const char* name, const VQStd::string& data);
        void Write(const char* name, double data);
        void Write(const char* name, VQ::u64 data);
        void Write(const char* name, VQ::s64 data);
        //! Five lines (name, then BasisX, BasisY, BasisZ, Transl) and one entry for the whole matrix.
        void Write(const char* name, const VQ::Matrix3x4& data);
        void Write(const char* name, const VQ::Vector3& data);
        void Write(const char* name, bool data);
        //! Unset optionals write "Not set" and add no entry; a float is entered as a double.
        void Write(const char* name, const VQStd::optional<bool>& data);
        void Write(const char* name, const VQStd::optional<float>& data);
        void Write(const char* name, const VQStd::optional<VQ::Vector3>& data);
        //! The first count values, each followed by ", " and printed signed; no entry.
        void WriteArray(const char* name, const VQ::u32* data, int count);

        //! "Count n. Hash: h", entered as "<name> - Count" and "<name> - Hash".
        template<class T>
        void Write(const char* name, const VQStd::vector<T>& data)
        {
            WriteListSummary(name, static_cast<VQ::u64>(data.size()), DebugHash(data));
        }

        //! Writes the debug description of the scene into the output folder:
        //! <product name> as text, with ".xml" and ".json" the same as data, and
        //! the manifest as "<name>.assetinfo.dbg", registering as products those
        //! that were written whole. Writes and registers nothing when the text file cannot be
        //! opened (a relative or missing folder) or when the product name climbs
        //! out of the folder ("../x"). The scene must not be null.
        static void BuildDebugSceneGraph(const char* outputFolder, Events::ExportProductList& productList,
            const VQStd::shared_ptr<Containers::Scene>& scene, VQStd::string productName);

        const VQStd::string& GetOutput() const { return m_output; }
        DebugNode GetDebugNode() const { return m_debugNode; }

    private:
        void WriteListSummary(const char* name, VQ::u64 count, VQ::u64 hash);
        void Append(const char* format, ...);
        template<class T>
        void AddEntry(const char* name, T value)
        {
            if (!m_skipDataEntries)
            {
                m_debugNode.m_data.emplace_back(VQStd::string(name), VQStd::any(std::move(value)));
            }
        }

        VQStd::string m_output;
        DebugNode m_debugNode;
        bool m_skipDataEntries = false;
    };
} // namespace VQ::SceneAPI::Utilities
