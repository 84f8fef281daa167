/*
 * Writes a Graph to a string and reads it back through cereal, as binary or JSON. The serialize
 * templates name the fields once for both directions and both formats, and cereal finds them by
 * argument-dependent lookup because they share the namespace of the types. The four functions at
 * the end only choose an archive type; Save and Load put a stream over the string and turn
 * cereal's exceptions into false.
 */
#include "CerealPeer.h"

#include <cereal/archives/binary.hpp>
#include <cereal/archives/json.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <istream>
#include <ostream>
#include <streambuf>

namespace CerealPeer
{
    template<class Archive>
    void serialize(Archive& archive, Offset& offset)
    {
        archive(cereal::make_nvp("x", offset.m_x), cereal::make_nvp("y", offset.m_y), cereal::make_nvp("z", offset.m_z));
    }

    // The names become JSON keys, while the binary archive ignores them and depends on field order
    // alone, so reordering makes existing binary data unreadable.
    template<class Archive>
    void serialize(Archive& archive, Element& element)
    {
        archive(cereal::make_nvp("id", element.m_id), cereal::make_nvp("name", element.m_name), cereal::make_nvp("weight", element.m_weight),
            cereal::make_nvp("enabled", element.m_enabled), cereal::make_nvp("offset", element.m_offset));
    }

    template<class Archive>
    void serialize(Archive& archive, Graph& graph)
    {
        archive(cereal::make_nvp("elements", graph.m_elements));
    }

    namespace
    {
        //! Appends to a string, as the framework's side appends to its byte container.
        class AppendBuffer : public std::streambuf
        {
        public:
            explicit AppendBuffer(std::string& out)
                : m_out(out)
            {
            }

        protected:
            std::streamsize xsputn(const char* bytes, std::streamsize count) override
            {
                m_out.append(bytes, static_cast<std::size_t>(count));
                return count;
            }
            // No put area is ever set, so single characters arrive here. Returning not_eof keeps a
            // call with eof from looking like a failure.
            int_type overflow(int_type c) override
            {
                if (!traits_type::eq_int_type(c, traits_type::eof()))
                {
                    m_out.push_back(traits_type::to_char_type(c));
                }
                return traits_type::not_eof(c);
            }

        private:
            std::string& m_out;
        };

        //! Reads the bytes where they lie, without a copy.
        class ReadBuffer : public std::streambuf
        {
        public:
            explicit ReadBuffer(const std::string& bytes)
            {
                // setg takes non-const pointers, but the buffer only reads. The string must
                // outlive it and stay unmodified.
                char* begin = const_cast<char*>(bytes.data());
                setg(begin, begin, begin + bytes.size());
            }
        };

        template<class OutputArchive>
        bool Save(const Graph& graph, std::string& out)
        {
            try
            {
                // Output is appended to whatever the string already holds, and a failure can leave
                // part of it behind.
                AppendBuffer buffer(out);
                std::ostream stream(&buffer);
                {
                    // The inner scope destroys the archive before the stream is tested, because
                    // the JSON archive writes its closing text in its destructor.
                    OutputArchive archive(stream);
                    archive(cereal::make_nvp("graph", graph));
                }
                return stream.good();
            }
            catch (const cereal::Exception&)
            {
                return false;
            }
        }

        template<class InputArchive>
        bool Load(const std::string& bytes, Graph& graph)
        {
            try
            {
                ReadBuffer buffer(bytes);
                std::istream stream(&buffer);
                InputArchive archive(stream);
                archive(cereal::make_nvp("graph", graph));
                return true;
            }
            catch (const cereal::Exception&)
            {
                // The graph may already be partly filled when this is returned.
                return false;
            }
        }
    } // namespace

    bool SaveBinary(const Graph& graph, std::string& out) { return Save<cereal::BinaryOutputArchive>(graph, out); }
    bool LoadBinary(const std::string& bytes, Graph& graph) { return Load<cereal::BinaryInputArchive>(bytes, graph); }
    bool SaveJson(const Graph& graph, std::string& out) { return Save<cereal::JSONOutputArchive>(graph, out); }
    bool LoadJson(const std::string& text, Graph& graph) { return Load<cereal::JSONInputArchive>(text, graph); }
} // namespace CerealPeer
