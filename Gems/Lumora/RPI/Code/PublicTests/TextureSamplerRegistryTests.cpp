/*
 * Checks a registry that gives each distinct sampler state a slot index and shares one entry
 * between equal states. Init sets the number of slots and a default state, which takes slot 0 and
 * counts towards that number. RegisterTextureSampler returns the entry and whether the state was
 * new to the registry. A registered entry lives only as long as a caller holds its shared pointer,
 * after which the slot can be used again, so the tests keep the pointers for as long as an index
 * must stay taken.
 */
#include <Lumora/RPI.Public/Material/TextureSamplerRegistry.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using VQ::RPI::SharedSamplerState;
    using VQ::RPI::TextureSamplerRegistry;

    //! Distinct states told apart by their anisotropy.
    VQ::RHI::SamplerState State(uint32_t n)
    {
        // Everything but the anisotropy keeps its default, so two states are equal exactly when
        // their numbers are.
        VQ::RHI::SamplerState state;
        state.m_anisotropyMax = n;
        return state;
    }

    TEST(TextureSamplerRegistryTest, EqualStatesShareOneEntry)
    {
        TextureSamplerRegistry registry;
        registry.Init(8, State(1));
        auto [entry, created] = registry.RegisterTextureSampler(State(1));
        ASSERT_TRUE(entry);
        // The default state is already registered by Init, so asking for an equal one finds slot 0
        // and creates nothing.
        EXPECT_FALSE(created);
        EXPECT_EQ(entry->m_samplerIndex, 0u);

        auto [other, otherCreated] = registry.RegisterTextureSampler(State(2));
        EXPECT_TRUE(otherCreated);
        EXPECT_EQ(other->m_samplerIndex, 1u);
        EXPECT_EQ(registry.GetSharedSamplerState(1), other);
        // Index 5 is within the 8 slots but nothing is registered there; the lookup answers with
        // the default entry at 0.
        EXPECT_EQ(registry.GetSharedSamplerState(5)->m_samplerIndex, 0u);
    }

    // States that compare equal share one entry also when their bytes differ: a zero of negative sign is equal to
    // zero, but the byte hash put the two in different buckets, so the lookup missed and each took a slot of its own.
    TEST(TextureSamplerRegistryTest, StatesEqualUpToTheSignOfZeroShareOneEntry)
    {
        // Pointers to members, so the same steps run for each of the three float fields.
        float VQ::RHI::SamplerState::*const fields[] = { &VQ::RHI::SamplerState::m_mipLodMin, &VQ::RHI::SamplerState::m_mipLodMax,
            &VQ::RHI::SamplerState::m_mipLodBias };
        for (float VQ::RHI::SamplerState::*field : fields)
        {
            VQ::RHI::SamplerState positive = State(1);
            positive.*field = 0.0f;
            VQ::RHI::SamplerState negative = positive;
            negative.*field = -0.0f;
            // The test rests on this: the two states differ in the sign bit of one field and still
            // compare equal.
            ASSERT_TRUE(positive == negative);

            TextureSamplerRegistry registry;
            registry.Init(8, State(0));
            const auto [first, firstCreated] = registry.RegisterTextureSampler(positive);
            ASSERT_TRUE(first);
            EXPECT_TRUE(firstCreated);
            const auto [second, secondCreated] = registry.RegisterTextureSampler(negative);
            EXPECT_FALSE(secondCreated);
            EXPECT_EQ(second, first);
            // The default state and the shared one make two. A separate entry for the negative
            // zero would make three.
            EXPECT_EQ(registry.CollectSamplerStates().size(), 2u);
        }
    }

    // A level or bias that is not a number never equals itself, so its state never found its own entry: each
    // registration of the same state took a further slot, until the table was full.
    TEST(TextureSamplerRegistryTest, StatesWithValuesThatAreNotFiniteShareOneEntry)
    {
        float VQ::RHI::SamplerState::*const fields[] = { &VQ::RHI::SamplerState::m_mipLodMin, &VQ::RHI::SamplerState::m_mipLodMax,
            &VQ::RHI::SamplerState::m_mipLodBias };
        // Besides both signs of NaN and infinity, the list holds the largest finite float and the
        // smallest denormal.
        const float values[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
            std::numeric_limits<float>::denorm_min() };
        for (float VQ::RHI::SamplerState::*field : fields)
        {
            for (float value : values)
            {
                SCOPED_TRACE(value);
                VQ::RHI::SamplerState state = State(1);
                state.*field = value;

                TextureSamplerRegistry registry;
                // Four slots leave three after the default. If each registration took its own
                // slot, the fourth of the six would already find the table full.
                registry.Init(4, State(0));
                std::vector<std::shared_ptr<SharedSamplerState>> held;
                for (int i = 0; i < 6; ++i)
                {
                    // Holding every pointer matters: an entry released between rounds would free
                    // its slot, and the same index would come back even without sharing.
                    held.push_back(registry.RegisterTextureSampler(state).first);
                    ASSERT_TRUE(held.back());
                    EXPECT_EQ(held.back(), held.front());
                }
                EXPECT_EQ(held.front()->m_samplerIndex, 1u);
                EXPECT_EQ(registry.CollectSamplerStates().size(), 2u);
                // The next new state gets index 2, so the six registrations used up slot 1 only.
                EXPECT_EQ(registry.RegisterTextureSampler(State(2)).first->m_samplerIndex, 2u);
            }
        }
    }

    TEST(TextureSamplerRegistryTest, FullTableRefusesANewState)
    {
        VqTest::RecordingTrace trace;
        TextureSamplerRegistry registry;
        registry.Init(8, State(0));
        std::vector<std::shared_ptr<SharedSamplerState>> held;
        // States 1 to 7 fill slots 1 to 7 beside the default at 0, so all 8 slots are taken while
        // held keeps them alive.
        for (uint32_t n = 1; n < 8; ++n)
        {
            held.push_back(registry.RegisterTextureSampler(State(n)).first);
            ASSERT_TRUE(held.back());
        }
        auto [ninth, created] = registry.RegisterTextureSampler(State(100));
        EXPECT_FALSE(ninth);
        // The flag says that the state was not known, not that it was stored. A caller has to test
        // the pointer to see whether registration worked.
        EXPECT_TRUE(created);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Max number of unique texture samplers (8) exceeded" });
    }

    TEST(TextureSamplerRegistryTest, ReleasedIndexIsReused)
    {
        TextureSamplerRegistry registry;
        registry.Init(8, State(0));
        std::vector<std::shared_ptr<SharedSamplerState>> held;
        for (uint32_t n = 1; n <= 4; ++n)
        {
            held.push_back(registry.RegisterTextureSampler(State(n)).first);
        }
        // State(n) sits at index n, and held starts with State(1), so element 2 is State(3).
        held[2].reset(); // index 3
        // A released slot reads as the default state, and the slots after it keep their indices.
        EXPECT_EQ(registry.CollectSamplerStates()[3], State(0));

        auto [reused, created] = registry.RegisterTextureSampler(State(9));
        EXPECT_TRUE(created);
        // The gap at 3 is filled before the table grows.
        EXPECT_EQ(reused->m_samplerIndex, 3u);
        // The state that lived at 3 is no longer known: it gets a new slot.
        auto [again, againCreated] = registry.RegisterTextureSampler(State(3));
        EXPECT_TRUE(againCreated);
        // Slots 0 to 4 are taken again, State(9) being at 3, so the next free index is 5.
        EXPECT_EQ(again->m_samplerIndex, 5u);

        const auto states = registry.CollectSamplerStates();
        ASSERT_EQ(states.size(), 6u);
        EXPECT_EQ(states[3], State(9));
        EXPECT_EQ(states[5], State(3));
    }

    TEST(TextureSamplerRegistryTest, StateRegisteredAgainAfterReleaseKeepsItsIndex)
    {
        TextureSamplerRegistry registry;
        registry.Init(4, State(0));
        auto first = registry.RegisterTextureSampler(State(7)).first;
        const uint32_t index = first->m_samplerIndex;
        // Drops the only reference, so the registration below meets a state whose entry has
        // expired.
        first.reset();
        auto [second, created] = registry.RegisterTextureSampler(State(7));
        // The entry is a new one although the state and the index are the same as before.
        EXPECT_TRUE(created);
        EXPECT_EQ(second->m_samplerIndex, index);
        EXPECT_NE(registry.GetSharedSamplerState(index), nullptr);
    }

    TEST(TextureSamplerRegistryTest, ZeroMaximumRefusesSilently)
    {
        VqTest::RecordingTrace trace;
        TextureSamplerRegistry registry;
        registry.Init(0, State(0));
        EXPECT_FALSE(registry.RegisterTextureSampler(State(1)).first);
        // With no slots there is not even a default entry to fall back on, so a lookup gives null.
        EXPECT_FALSE(registry.GetSharedSamplerState(0));
        EXPECT_TRUE(registry.CollectSamplerStates().empty());
        EXPECT_TRUE(trace.Reports().empty());
    }
} // namespace
