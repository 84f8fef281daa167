/*
 * Checks basic behaviour of the pxr base libraries: matrix and quaternion maths, interned tokens,
 * identifier clean-up, shared arrays and the type-erased VtValue. Each test builds small values in
 * place and compares results, with no state carried from one test to the next. The longer ones
 * stress what is easy to get wrong: tokens created on two threads at once, and copies, moves and
 * assignments across kinds of value that are stored differently.
 */
#include <pxr/base/gf/matrix.h>
#include <pxr/base/gf/quat.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/base/tf/token.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/vt/value.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace pxr;

    TEST(GfMatrix4d, SetRotateOnlyKeepsTranslationAndUsesRowVectors)
    {
        // The square root of 0.5 is both the cosine and the sine of 45 degrees, half the rotation
        // angle. The real part comes first in the quaternion.
        const double h = std::sqrt(0.5);
        GfMatrix4d m;
        m.SetTranslateOnly(GfVec3d(1, 2, 3));
        m.SetRotateOnly(GfQuatd(h, 0, 0, h)); // 90 degrees about +Z
        // The rotation turns (1, 0, 0) into (0, 1, 0), and the translation (1, 2, 3) then gives
        // (1, 3, 3). Were the rotation block transposed, y would be 2 - 1 = 1. The tolerance
        // absorbs the rounding in h.
        const GfVec3d x = m.Transform(GfVec3d(1, 0, 0));
        EXPECT_NEAR(x[0], 1.0, 1e-12);
        EXPECT_NEAR(x[1], 3.0, 1e-12);
        EXPECT_NEAR(x[2], 3.0, 1e-12);
        EXPECT_EQ(m.ExtractTranslation(), GfVec3d(1, 2, 3));
        // Not normalised: a scaled quaternion scales the rotation block.
        GfMatrix4d s;
        s.SetRotateOnly(GfQuatd(2, 0, 0, 0));
        EXPECT_EQ(s[0][0], 1.0);
        EXPECT_EQ(s[1][1], 1.0);
    }

    TEST(TfToken, EqualTextsAreOneTokenAndOrderIsByText)
    {
        // The way a token is made, from a C string or a std::string, must not matter for its
        // identity.
        EXPECT_EQ(TfToken("abc"), TfToken(std::string("abc")));
        EXPECT_NE(TfToken("abc"), TfToken("abd"));
        EXPECT_TRUE(TfToken("abc") < TfToken("abd"));
        EXPECT_FALSE(TfToken("abd") < TfToken("abc"));
        EXPECT_TRUE(TfToken("").IsEmpty());
        EXPECT_EQ(TfToken("x").GetString(), "x");
    }

    // Far more texts than a thread keeps at hand, made on two threads: every
    // text is still one token, and different texts never share one.
    TEST(TfToken, ManyTextsOnSeveralThreadsStayOneTokenEach)
    {
        constexpr int Count = 5000;
        // Round 0 creates the tokens and stores them in out, which keeps them alive; round 1 makes
        // the same texts again and must get equal tokens. Count needs no capture because it is a
        // compile-time constant.
        auto make = [](std::vector<TfToken>& out) {
            for (int round = 0; round < 2; ++round)
            {
                for (int i = 0; i < Count; ++i)
                {
                    const TfToken t("name_" + std::to_string(i));
                    if (round == 0)
                    {
                        out.push_back(t);
                    }
                    else
                    {
                        EXPECT_EQ(out[static_cast<std::size_t>(i)], t) << i;
                    }
                }
            }
        };
        std::vector<TfToken> here;
        std::vector<TfToken> there;
        // Each thread fills its own vector, so the shared state under test is the token table and
        // not the containers.
        std::thread other([&] { make(there); });
        make(here);
        // Joining before the comparison is required: until then the other thread may still be
        // appending to there.
        other.join();
        // A fatal check, since the loop below indexes both vectors up to Count.
        ASSERT_EQ(here.size(), there.size());
        for (int i = 0; i < Count; ++i)
        {
            EXPECT_EQ(here[static_cast<std::size_t>(i)], there[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(here[static_cast<std::size_t>(i)].GetString(), "name_" + std::to_string(i));
            if (i > 0)
            {
                EXPECT_NE(here[static_cast<std::size_t>(i)], here[static_cast<std::size_t>(i - 1)]);
            }
        }
    }

    TEST(TfMakeValidIdentifier, ReplacesEveryInvalidByte)
    {
        struct Case
        {
            const char* in;
            const char* out;
        };
        // Replacement works on bytes, not characters: the two-byte UTF-8 sequence becomes two
        // underscores. A leading digit is replaced, not prefixed, so "9lives" becomes "_lives",
        // while later digits stay. Empty input is the one case that grows, to a single underscore.
        const Case cases[] = {
            { "", "_" },
            { "abc", "abc" },
            { "9lives", "_lives" },
            { "a.b c", "a_b_c" },
            { "\xc3\xbc", "__" },
            { "_ok_1", "_ok_1" },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(TfMakeValidIdentifier(c.in), c.out) << c.in;
            EXPECT_TRUE(TfIsValidIdentifier(TfMakeValidIdentifier(c.in)));
        }
    }

    TEST(VtArray, CopiesShareUntilWritten)
    {
        VtIntArray a = { 1, 2, 3 };
        VtIntArray b = a;
        EXPECT_TRUE(a.IsIdentical(b));
        // Writing through b gives it a buffer of its own first, so a still reads 1.
        b[0] = 9;
        EXPECT_FALSE(a.IsIdentical(b));
        EXPECT_EQ(a[0], 1);
        EXPECT_EQ(b[0], 9);
        EXPECT_NE(a, b);
        // The arrays are equal again by content although they no longer share a buffer, which
        // separates operator== from IsIdentical.
        b[0] = 1;
        EXPECT_EQ(a, b);
    }

    TEST(VtValue, HoldsTypeAndComparesByValue)
    {
        VtValue v(GfVec3f(1, 2, 3));
        EXPECT_TRUE(v.IsHolding<GfVec3f>());
        EXPECT_FALSE(v.IsHolding<GfVec3d>());
        EXPECT_EQ(v.Get<GfVec3f>(), GfVec3f(1, 2, 3));
        EXPECT_EQ(v.Get<GfVec3d>(), GfVec3d()); // wrong type gives the default
        EXPECT_EQ(v, VtValue(GfVec3f(1, 2, 3)));
        EXPECT_NE(v, VtValue(GfVec3f(1, 2, 4)));
        // Equality needs the same held type as well as the same value, so int 1 and double 1.0
        // differ.
        EXPECT_NE(VtValue(1), VtValue(1.0));
        // A string literal is stored as std::string, not as a pointer to the characters.
        EXPECT_TRUE(VtValue("text").IsHolding<std::string>());
        EXPECT_TRUE(VtValue().IsEmpty());
    }

    // Values held in place (scalars, tokens, small vectors) and values held
    // on the heap (strings, arrays, matrices) copy, move and assign alike.
    TEST(VtValue, CopiesMovesAndAssignmentsKeepEveryKindOfValue)
    {
        GfMatrix4d matrix;
        matrix.SetTranslateOnly(GfVec3d(1, 2, 3));
        // Order matters: the checks after the loop read indices 3, 6 and 7 by type, and each entry
        // has to differ from the one after it, with the last compared to the first.
        const std::vector<VtValue> values = {
            VtValue(true),
            VtValue(7),
            VtValue(2.5),
            VtValue(TfToken("guide")),
            VtValue(GfVec4f(1, 2, 3, 4)),
            VtValue(GfQuatf(1, 0, 0, 0)),
            VtValue(std::string(100, 'x')),
            VtValue(VtVec3fArray{ GfVec3f(1, 2, 3), GfVec3f(4, 5, 6) }),
            VtValue(matrix),
        };
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            SCOPED_TRACE(i);
            const VtValue& original = values[i];
            VtValue copy = original;
            EXPECT_EQ(copy, original);
            EXPECT_EQ(copy.GetType(), original.GetType());
            VtValue moved = std::move(copy);
            EXPECT_EQ(moved, original);
            EXPECT_TRUE(copy.IsEmpty()); // NOLINT(bugprone-use-after-move): a moved-from value is empty
            // Assignment over every other kind, then back.
            for (const VtValue& other : values)
            {
                // The target starts with a value of possibly another kind, which has to be
                // released properly when it is overwritten. The first assignment copies; the
                // second moves from a temporary.
                VtValue target = other;
                target = original;
                EXPECT_EQ(target, original);
                target = VtValue(other);
                EXPECT_EQ(target, other);
            }
            VtValue self = original;
            const VtValue& alias = self;
            // Self-assignment must not release the held value before it has been copied.
            self = alias;
            EXPECT_EQ(self, original);
            EXPECT_NE(original, VtValue());
            // The modulo wraps the last index round: with nine values, (8 + 1) % 9 is 0.
            EXPECT_NE(original, values[(i + 1) % values.size()]);
        }
        EXPECT_EQ(VtValue(), VtValue());
        // The originals must still hold their contents after their copies were moved from,
        // overwritten and destroyed.
        EXPECT_EQ(values[6].Get<std::string>(), std::string(100, 'x'));
        EXPECT_EQ(values[7].Get<VtVec3fArray>()[1], GfVec3f(4, 5, 6));
        EXPECT_EQ(values[3].Get<TfToken>(), TfToken("guide"));
        // NaN is not equal to itself, held in place or not.
        EXPECT_NE(VtValue(std::nanf("")), VtValue(std::nanf("")));
    }
} // namespace
