/*
 * Moves path values between memory and object streams as bare text, with neither a length prefix
 * nor a terminator, so the length of the stream is the length of the path. Save and Load convert
 * between a PathType object and its stored text, while DataToText and TextToData copy that text
 * unchanged. GetInstance hands out one shared object per path type, which holds no state of its
 * own.
 */
#pragma once
// The object-stream serializer of the path types: one instance per path type.

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/SerializeInterfaces.h>

#include <algorithm>

namespace VQ::IO
{
    //! A path is stored as its text with forward slashes; loading normalizes it.
    template<class PathType>
    class PathSerializer : public Serialize::IDataSerializer
    {
    public:
        static PathSerializer& GetInstance()
        {
            static PathSerializer s_instance;
            return s_instance;
        }

        // Slashes are replaced in a copy, so the saved object keeps its own separators. The result
        // is the byte count the stream accepted.
        std::size_t Save(const void* classPtr, GenericStream& stream, bool) override
        {
            typename PathType::string_type text = static_cast<const PathType*>(classPtr)->Native();
            std::replace(text.begin(), text.end(), '\\', '/');
            return static_cast<std::size_t>(stream.Write(text.size(), text.data()));
        }

        bool Load(void* classPtr, GenericStream& stream, unsigned int, bool) override
        {
            auto* path = static_cast<PathType*>(classPtr);
            auto& text = path->Native();
            // A fixed-capacity path refuses an element longer than it can hold: cut to fit, it would name another path.
            const SizeType length = stream.GetLength();
            if (length > text.max_size())
            {
                VQ_Assert(false, "New string size of %zu cannot fit in a fixed_string of size %zu", static_cast<std::size_t>(length),
                    static_cast<std::size_t>(text.max_size()));
                return false;
            }
            // Sized first so that Read has room to fill, then cut to what arrived: if 6 of 10
            // bytes come, the path has 6 characters and no trailing zeros.
            text.resize(static_cast<std::size_t>(length));
            const SizeType read = stream.Read(length, text.data());
            text.resize(static_cast<std::size_t>(read));
            *path = path->NormalizedCopy();
            return true;
        }

        std::size_t DataToText(GenericStream& in, GenericStream& out, bool) override
        {
            VQStd::string text(static_cast<std::size_t>(in.GetLength()), '\0');
            text.resize(static_cast<std::size_t>(in.Read(text.size(), text.data())));
            return static_cast<std::size_t>(out.Write(text.size(), text.data()));
        }

        std::size_t TextToData(const char* text, unsigned int, GenericStream& stream, bool) override
        {
            // A null text counts as empty and writes zero bytes.
            const VQStd::string_view view(text != nullptr ? text : "");
            return static_cast<std::size_t>(stream.Write(view.size(), view.data()));
        }

        bool CompareValueData(const void* lhs, const void* rhs) override
        {
            return static_cast<const PathType*>(lhs)->Compare(*static_cast<const PathType*>(rhs)) == 0;
        }
    };
} // namespace VQ::IO
