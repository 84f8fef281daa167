#pragma once
// One vertex-input semantic of a shader: a base name and an index telling
// several of the same kind apart. Parse splits a trailing number off a text.

#include <Lumora/RHI.Reflect/Base.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/string/string.h>

#include <cstddef>
#include <string_view>

namespace VQ::RHI
{
    struct ShaderSemantic
    {
        VQ_TYPE_INFO(ShaderSemantic, "{C6FFF25F-FE52-4D08-8D96-D04C14048816}")
        //! Serialized fields, and the script class with its constructors, ToString, name and index.
        static void Reflect(VQ::ReflectContext* context);

        //! "TEXCOORD3" gives TEXCOORD and 3; a text without trailing digits gives index 0.
        static ShaderSemantic Parse(std::string_view text);

        ShaderSemantic() = default;
        //! A name ending in a digit is reported (use Parse) and kept.
        ShaderSemantic(const VQ::Name& name, std::size_t index = 0);
        ShaderSemantic(std::string_view name, std::size_t index = 0);

        //! The name followed by the index, always written.
        VQStd::string ToString() const;
        bool operator==(const ShaderSemantic& other) const;
        bool operator!=(const ShaderSemantic& other) const { return !(*this == other); }
        HashValue64 GetHash(HashValue64 seed = 0) const;

        VQ::Name m_name;
        uint32_t m_index = 0;
    };
} // namespace VQ::RHI
