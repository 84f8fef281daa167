/*
 * Supplies unit texts for physics quantities and a few helpers for names, tags and scales. Each
 * text is a function-local static, built on the first call and returned by reference afterwards.
 * Composite units call the simpler getters, so they depend on no initialisation order between
 * globals. The helpers keep no state between calls, and MakeUniqueString alone changes an
 * argument, rewriting its string in place.
 */
#include <VqFramework/Physics/PhysicsUtils.h>

#include <charconv>
#include <cmath>

namespace Physics
{
    namespace NameConstants
    {
        const VQStd::string& GetSuperscriptMinus()
        {
            static const VQStd::string s_text("\u207B");
            return s_text;
        }
        const VQStd::string& GetSuperscriptOne()
        {
            static const VQStd::string s_text("\u00B9");
            return s_text;
        }
        const VQStd::string& GetSuperscriptTwo()
        {
            static const VQStd::string s_text("\u00B2");
            return s_text;
        }
        const VQStd::string& GetSuperscriptThree()
        {
            static const VQStd::string s_text("\u00B3");
            return s_text;
        }
        const VQStd::string& GetInterpunct()
        {
            static const VQStd::string s_text("\u00B7");
            return s_text;
        }
        const VQStd::string& GetBulletPoint()
        {
            static const VQStd::string s_text("\u2022");
            return s_text;
        }
        const VQStd::string& GetSpeedUnit()
        {
            // The getters supply the string operands that + needs, because two character literals
            // cannot be joined that way.
            static const VQStd::string s_text = "m" + GetInterpunct() + "s" + GetSuperscriptMinus() + GetSuperscriptOne();
            return s_text;
        }
        const VQStd::string& GetAngularVelocityUnit()
        {
            static const VQStd::string s_text = "rad" + GetInterpunct() + "s" + GetSuperscriptMinus() + GetSuperscriptOne();
            return s_text;
        }
        const VQStd::string& GetLengthUnit()
        {
            static const VQStd::string s_text("m");
            return s_text;
        }
        const VQStd::string& GetVolumeUnit()
        {
            static const VQStd::string s_text = GetLengthUnit() + GetSuperscriptThree();
            return s_text;
        }
        const VQStd::string& GetMassUnit()
        {
            static const VQStd::string s_text("kg");
            return s_text;
        }
        const VQStd::string& GetInertiaUnit()
        {
            static const VQStd::string s_text = "kg" + GetInterpunct() + "m" + GetSuperscriptTwo();
            return s_text;
        }
        const VQStd::string& GetSleepThresholdUnit()
        {
            // Sleep thresholds are kinetic energy per unit mass: square metres per square second.
            static const VQStd::string s_text = "m" + GetSuperscriptTwo() + GetInterpunct() + "s" + GetSuperscriptMinus() + GetSuperscriptTwo();
            return s_text;
        }
        const VQStd::string& GetDensityUnit()
        {
            static const VQStd::string s_text = GetMassUnit() + "/" + GetVolumeUnit();
            return s_text;
        }
    } // namespace NameConstants

    namespace Utils
    {
        // Tries _1, _2 and so on, each time starting from the original name. A non-empty set adds
        // a suffix even to a name that is free: with "Box" in use, "Lid" becomes "Lid_1". With
        // "Box" and "Box_1" in use, "Box" becomes "Box_2".
        void MakeUniqueString(const VQStd::unordered_set<VQStd::string>& stringSet, VQStd::string& stringIn, VQ::u64 maxStringLength)
        {
            if (stringSet.empty())
            {
                return;
            }
            const VQStd::string base = stringIn;
            // The candidates of different numbers all differ, so at most size() of them are taken:
            // one more number than that always yields a name that is not in use.
            for (std::size_t n = 1; n <= stringSet.size() + 1; ++n)
            {
                // A 64-bit count has at most 20 digits, so the conversion fits. to_chars writes no
                // terminator; written.ptr marks the end.
                char digits[24];
                const auto written = std::to_chars(digits, digits + sizeof(digits), n);
                VQStd::string candidate = base;
                const std::size_t suffixSize = 1 + static_cast<std::size_t>(written.ptr - digits);
                // The cut is worked out anew for each number because suffixes grow: with a maximum
                // of 8, "Collider" gives "Collid_1" but later "Colli_10". The second condition
                // keeps the unsigned subtraction below from wrapping; when it fails, the name
                // stays whole and the result exceeds the maximum.
                if (base.size() + suffixSize > maxStringLength && suffixSize <= maxStringLength)
                {
                    // Cut on a character boundary: a UTF-8 sequence is kept whole or dropped whole.
                    std::size_t kept = static_cast<std::size_t>(maxStringLength - suffixSize);
                    // base[kept] is the first byte to drop and lies inside the name, since kept is
                    // below its size here. Leading bits 10 mark a UTF-8 continuation byte, so the
                    // cut moves back to the lead byte.
                    while (kept > 0 && (static_cast<unsigned char>(base[kept]) & 0xC0u) == 0x80u)
                    {
                        --kept;
                    }
                    candidate.resize(kept);
                }
                candidate += '_';
                candidate.append(digits, written.ptr);
                stringIn = candidate;
                if (stringSet.find(stringIn) == stringSet.end())
                {
                    return;
                }
            }
        }

        bool FilterTag(VQ::Crc32 tag, VQ::Crc32 filter)
        {
            // A tag of 0 gets no special treatment: it passes only a filter of 0.
            return static_cast<VQ::u32>(filter) == 0 || filter == tag;
        }

        bool HasUniformScale(const VQ::Vector3& scale)
        {
            // The tolerance is absolute, so 1000 and 1000.01 count as different while 0.0001 and
            // 0.0009 count as equal.
            constexpr float Tolerance = 0.001f;
            // Comparisons with NaN are false, so a NaN component is never uniform.
            return std::fabs(scale.GetX() - scale.GetY()) <= Tolerance && std::fabs(scale.GetX() - scale.GetZ()) <= Tolerance;
        }
    } // namespace Utils
} // namespace Physics
