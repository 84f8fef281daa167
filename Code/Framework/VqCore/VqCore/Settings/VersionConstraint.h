#pragma once
// Versions of N unsigned parts, specifiers (an id and a version) and version
// constraints parsed from texts such as "name>=1.2" or "~>1.2". Parse errors
// are returned as texts, never reported.

#include <VqCore/Math/Uuid.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <compare>
#include <regex>

namespace VQ
{
    template<std::size_t N>
    struct Version
    {
        VQStd::array<u64, N> m_parts{};

        //! Exactly N parts joined by ".".
        static Outcome<Version, VQStd::string> ParseFromString(VQStd::string_view text);
        VQStd::string ToString() const;

        auto operator<=>(const Version&) const = default;
        bool operator==(const Version&) const = default;
    };

    template<std::size_t N>
    class Specifier
    {
    public:
        Specifier() = default;
        Specifier(const Uuid& id, const Version<N>& version)
            : m_id(id)
            , m_version(version)
        {
        }
        virtual ~Specifier() = default;

        Uuid m_id;
        Version<N> m_version;
    };

    template<std::size_t N>
    class VersionConstraint
    {
    public:
        enum Comparison : u8
        {
            Greater = 0x1,
            Less = 0x2,
            Equal = 0x4,
            TwiddleWakka = 0x8, //!< the pessimistic operator "~>" or "~="
        };

        struct Bound
        {
            VQStd::string m_text; //!< operator and version padded to N parts, ">=1.2.0"
            Version<N> m_version;
            u8 m_comparison = 0;
            std::size_t m_parts = 0; //!< the number of parts written
        };

        VersionConstraint();

        //! A "*" clears all bounds and ends the parse; a leading name is kept as the constraint's name.
        Outcome<void, VQStd::string> ParseFromString(const VQStd::vector<VQStd::string>& constraints);
        //! Every bound must hold; ids must agree when both are set.
        bool IsSatisfiedBy(const Specifier<N>& specifier) const;

        Uuid m_id;
        VQStd::string m_name;
        VQStd::vector<Bound> m_bounds;

    private:
        //! Reads up to N dot-separated parts; false when something is left over.
        bool ParseVersionParts(const std::string& text, Version<N>& version, std::size_t& parts) const;

        std::regex m_boundRegex;
        std::regex m_namedBoundRegex;
        std::regex m_versionRegex;
    };

    extern template struct Version<3>;
    extern template class VersionConstraint<3>;
} // namespace VQ
