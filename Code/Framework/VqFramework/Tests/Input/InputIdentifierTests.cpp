/*
 * Fixes the rules for channel and device identifiers and for the bus addresses built from them. An
 * id keeps up to 64 characters of its name as written but compares without regard to case: the
 * CRC-32 of the lower-cased name finds candidates and the name settles collisions. Devices and
 * addresses add an index. The hashes and orderings checked here have to agree with that equality,
 * or containers keyed by ids would lose or merge entries.
 */
#include <VqFramework/Input/Buses/InputChannelRequestBus.h>
#include <VqFramework/Input/Channels/InputChannelId.h>
#include <VqFramework/Input/Devices/InputDeviceId.h>

#include <VqCore/Math/Crc.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VqFramework::InputChannelId;
    using VqFramework::InputDeviceId;
    using BusId = VqFramework::InputChannelRequests::BusIdType;

    TEST(InputIdentifiers, CrcIsTheLowerCasedCrc32OfTheStoredName)
    {
        // Being constexpr lets the next line check the CRC at compile time; the capital K must
        // still give the value of "keyboard".
        static constexpr InputDeviceId keyboard("Keyboard");
        static_assert(keyboard.GetNameCrc32() == 0x83748095u);
        for (const char* name : { "keyboard", "gamepad", "mouse_button_left", "keyboard_key_alphanumeric_A", "x" })
        {
            EXPECT_EQ(static_cast<VQ::u32>(InputChannelId(name).GetNameCrc32()), static_cast<VQ::u32>(VQ::Crc32(std::string_view(name)))) << name;
        }
        EXPECT_EQ(static_cast<VQ::u32>(InputDeviceId("gamepad").GetNameCrc32()), 0x1F4752D0u);
    }

    TEST(InputIdentifiers, ChannelIdsCompareByCrcAndKeepTheirText)
    {
        const InputChannelId upper("keyboard_key_alphanumeric_A");
        const InputChannelId lower("keyboard_key_alphanumeric_a");
        EXPECT_EQ(upper, lower);
        EXPECT_STREQ(upper.GetName(), "keyboard_key_alphanumeric_A");
        EXPECT_STREQ(lower.GetName(), "keyboard_key_alphanumeric_a");
        EXPECT_NE(upper, InputChannelId("keyboard_key_alphanumeric_B"));
        // Equal ids must hash alike, and the CRC alone ensures that because both spellings share
        // it.
        EXPECT_EQ(std::hash<InputChannelId>()(upper), static_cast<VQ::u32>(upper.GetNameCrc32()));
    }

    TEST(InputIdentifiers, DifferentNamesWithTheSameCrcAreDifferentIdentifiers)
    {
        // Two names whose lower-cased CRC-32 is the same: the CRC finds the candidate, the name decides.
        const char* const plain = "plumless";
        const char* const colliding = "buckeroo";
        ASSERT_EQ(static_cast<VQ::u32>(InputChannelId(plain).GetNameCrc32()), static_cast<VQ::u32>(InputChannelId(colliding).GetNameCrc32()));
        EXPECT_NE(InputChannelId(plain), InputChannelId(colliding));
        EXPECT_EQ(InputChannelId(plain), InputChannelId("PlumLess"));
        EXPECT_NE(InputDeviceId(plain, 1), InputDeviceId(colliding, 1));
        EXPECT_EQ(InputDeviceId(plain, 1), InputDeviceId("PLUMLESS", 1));
        // Exactly one of the two directions may hold. If neither did, an ordered map would treat
        // the colliding ids as one key.
        EXPECT_TRUE((InputDeviceId(plain) < InputDeviceId(colliding)) != (InputDeviceId(colliding) < InputDeviceId(plain)))
            << "a strict order keeps both in one ordered map";
        EXPECT_FALSE(InputDeviceId(plain) < InputDeviceId("Plumless"));
        EXPECT_FALSE(BusId(InputChannelId(plain), 0) == BusId(InputChannelId(colliding), 0));
    }

    TEST(InputIdentifiers, LongNamesAreCutAt64Characters)
    {
        // Fills the limit exactly, so the six characters added below fall outside the kept part:
        // two different names of 70 characters shrink to the same 64.
        const std::string prefix(64, 'q');
        const InputChannelId first((prefix + "abcdef").c_str());
        const InputChannelId second((prefix + "uvwxyz").c_str());
        EXPECT_EQ(std::string(first.GetName()), prefix);
        EXPECT_EQ(first, second);
        EXPECT_EQ(first, InputChannelId(prefix.c_str()));
    }

    TEST(InputIdentifiers, NullAndEmptyNamesAreTheEmptyId)
    {
        // A null name is accepted and stored as empty text with CRC 0, so GetName can be read as a
        // string afterwards.
        const InputChannelId null(nullptr);
        const InputChannelId empty("");
        EXPECT_EQ(static_cast<VQ::u32>(null.GetNameCrc32()), 0u);
        EXPECT_STREQ(null.GetName(), "");
        EXPECT_EQ(null, empty);
        EXPECT_EQ(null, InputChannelId());
        EXPECT_EQ(InputDeviceId(nullptr), InputDeviceId(""));
    }

    TEST(InputIdentifiers, DeviceIdsCompareNameAndIndexAndOrderByIndexFirst)
    {
        EXPECT_NE(InputDeviceId("gamepad", 0), InputDeviceId("gamepad", 1));
        EXPECT_EQ(InputDeviceId("GAMEPAD", 3), InputDeviceId("gamepad", 3));
        EXPECT_TRUE(InputDeviceId("gamepad", 0) < InputDeviceId("keyboard", 1));
        // The telling case: keyboard has the larger CRC and still comes before gamepad, because
        // index 1 is less than 2.
        EXPECT_TRUE(InputDeviceId("keyboard", 1) < InputDeviceId("gamepad", 2));
        // Same index: the name CRC decides (gamepad 0x1F4752D0 before keyboard 0x83748095).
        EXPECT_TRUE(InputDeviceId("gamepad") < InputDeviceId("keyboard"));
        EXPECT_FALSE(InputDeviceId("keyboard") < InputDeviceId("gamepad"));
    }

    TEST(InputIdentifiers, DeviceAndAddressHashesMixTheIndexIntoTheCrc)
    {
        const std::size_t crc = 0x83748095u;
        // Device ids and bus addresses share this formula, here with index 7 and computed in
        // std::size_t. Changing only one of the two hashes fails the test.
        const std::size_t expected = crc ^ (7 + 0x9E3779B9u + (crc << 6) + (crc >> 2));
        EXPECT_EQ(std::hash<InputDeviceId>()(InputDeviceId("keyboard", 7)), expected);
        EXPECT_EQ(std::hash<BusId>()(BusId(InputChannelId("keyboard"), 7)), expected);
    }

    TEST(InputIdentifiers, AddressesDifferByDeviceIndex)
    {
        const InputChannelId channel("gamepad_button_a");
        EXPECT_NE(BusId(channel, 0), BusId(channel, 1));
        EXPECT_EQ(BusId(channel, 1), BusId("GAMEPAD_BUTTON_A", 1));
        // Leaving the index out addresses device 0.
        EXPECT_EQ(BusId("gamepad_button_a").m_deviceIndex, 0u);
    }
} // namespace
