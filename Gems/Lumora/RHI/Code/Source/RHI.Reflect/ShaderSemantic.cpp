#include <Lumora/RHI.Reflect/ShaderSemantic.h>

#include "StateReflection.h"

#include <VqCore/Debug/Report.h>

#include <charconv>
#include <limits>
#include <string>

namespace VQ::RHI
{
    namespace
    {
        bool EndsInDigit(std::string_view text)
        {
            return !text.empty() && text.back() >= '0' && text.back() <= '9';
        }

        constexpr uint32_t LargestIndex = std::numeric_limits<uint32_t>::max();

        //! An index cut to its low 32 bits would name another semantic (TEXCOORD4294967297 would bind TEXCOORD1's
        //! data); one that does not fit is reported and kept at the largest index instead.
        uint32_t FitIndex(std::size_t index, std::string_view name)
        {
            if (index <= LargestIndex)
            {
                return static_cast<uint32_t>(index);
            }
            VQ_Error("ShaderSemantic", false, "The index of semantic '%.*s' does not fit in 32 bits.", static_cast<int>(name.size()),
                name.data());
            return LargestIndex;
        }
    } // namespace

    void ShaderSemantic::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ShaderSemantic>()->Version(1)->Field("m_name", &ShaderSemantic::m_name)->Field("m_index", &ShaderSemantic::m_index);
        }
        else if (auto* behaviorContext = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behaviorContext->Class<ShaderSemantic>()
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Common)
                ->Attribute(VQ::Script::Attributes::Category, "render")
                ->Attribute(VQ::Script::Attributes::Module, "render")
                ->ConstructorWithClass<ShaderSemantic>()
                ->ConstructorWithClass<ShaderSemantic, const ShaderSemantic&>()
                ->ConstructorWithClass<ShaderSemantic, const VQ::Name&, uint64_t>()
                ->ConstructorWithClass<ShaderSemantic, std::string_view, uint64_t>()
                ->Method("ToString", &ShaderSemantic::ToString)
                ->Property("name", &Internal::GetStateField<ShaderSemantic, VQ::Name, &ShaderSemantic::m_name>,
                    &Internal::SetStateField<ShaderSemantic, VQ::Name, &ShaderSemantic::m_name>)
                ->Property("index", &Internal::GetStateField<ShaderSemantic, uint32_t, &ShaderSemantic::m_index>,
                    &Internal::SetStateField<ShaderSemantic, uint32_t, &ShaderSemantic::m_index>);
        }
    }

    ShaderSemantic ShaderSemantic::Parse(std::string_view text)
    {
        const std::size_t lastOther = text.find_last_not_of("0123456789");
        const std::size_t digits = lastOther == std::string_view::npos ? 0 : lastOther + 1;
        const std::string_view number = text.substr(digits);
        std::size_t index = 0;
        if (!number.empty() && std::from_chars(number.data(), number.data() + number.size(), index).ec != std::errc())
        {
            // Only digits are left, so the run is too long for any index.
            index = std::numeric_limits<std::size_t>::max();
        }
        return ShaderSemantic(text.substr(0, digits), index);
    }

    ShaderSemantic::ShaderSemantic(const VQ::Name& name, std::size_t index)
        : m_name(name)
        , m_index(FitIndex(index, name.GetStringView()))
    {
        VQ_Assert(!EndsInDigit(m_name.GetStringView()), "Name should not end with numeric characters. Use ShaderSemantic::Parse().");
    }

    ShaderSemantic::ShaderSemantic(std::string_view name, std::size_t index)
        : ShaderSemantic(VQ::Name(name), index)
    {
    }

    VQStd::string ShaderSemantic::ToString() const
    {
        VQStd::string text(m_name.GetCStr());
        text += std::to_string(m_index).c_str();
        return text;
    }

    bool ShaderSemantic::operator==(const ShaderSemantic& other) const
    {
        return m_index == other.m_index && m_name == other.m_name;
    }

    HashValue64 ShaderSemantic::GetHash(HashValue64 seed) const
    {
        const uint32_t nameHash = m_name.GetHash();
        return HashBytesOf(m_index, HashBytesOf(nameHash, seed));
    }
} // namespace VQ::RHI
