/*
 * Checks how a pool manager owns the pools added to it by name, how it shows up behind its
 * interface, and what happens when pools remove each other from their own destructors. Each test
 * opens a NameDictionaryScope before it makes a manager, so the names stay usable until the
 * manager is gone. Inner blocks end a manager at a chosen point, and the checks after them see
 * what its destruction did.
 */
#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqCore/Interface/Interface.h>

#include "Common/NameDictionaryScope.h"

#include <gtest/gtest.h>

namespace
{
    using VqTest::NameDictionaryScope;

    //! A pool that, as it goes, asks its manager to drop another pool.
    class PoolDroppingAnother : public VQ::InstancePoolBase
    {
    public:
        PoolDroppingAnother(VQ::InstancePoolManager& manager, const char* other, int& released)
            : m_manager(manager)
            , m_other(other)
            , m_released(released)
        {
        }
        ~PoolDroppingAnother() override
        {
            // This runs while the manager is itself inside RemovePool or its destructor, so the
            // call re-enters it.
            m_manager.RemovePool(VQ::Name(m_other));
            ++m_released;
        }

    private:
        VQ::InstancePoolManager& m_manager;
        // Only the pointer is kept, so the text must outlive the pool; the tests pass string
        // literals.
        const char* m_other;
        int& m_released;
    };

    TEST(InstancePoolManager, RegistersItselfAndHoldsOnePoolPerName)
    {
        NameDictionaryScope names;
        auto pool = std::make_shared<VQ::InstancePoolBase>();
        std::weak_ptr<VQ::InstancePoolBase> watched = pool;
        {
            VQ::InstancePoolManager manager;
            ASSERT_EQ(VQ::Interface<VQ::InstancePoolManagerInterface>::Get(), &manager);
            EXPECT_STREQ(manager.RTTI_GetTypeName(), "InstancePoolManagerInterface");

            EXPECT_TRUE(manager.AddPool(VQ::Name("rows"), pool));
            EXPECT_FALSE(manager.AddPool(VQ::Name("rows"), std::make_shared<VQ::InstancePoolBase>())) << "the name is taken";
            EXPECT_FALSE(manager.AddPool(VQ::Name("labels"), nullptr));
            EXPECT_EQ(manager.FindPool(VQ::Name("rows")), pool);
            EXPECT_EQ(manager.FindPool(VQ::Name("labels")), nullptr);

            // From here on the manager holds the only owning reference, since watched does not
            // count as one.
            pool.reset();
            EXPECT_FALSE(watched.expired()) << "the manager keeps its pools alive";
        }
        EXPECT_TRUE(watched.expired()) << "and releases them when it goes";
        EXPECT_EQ(VQ::Interface<VQ::InstancePoolManagerInterface>::Get(), nullptr);
    }

    TEST(InstancePoolManager, ASecondManagerLeavesTheRegisteredOneInPlace)
    {
        NameDictionaryScope names;
        VQ::InstancePoolManager first;
        {
            VQ::InstancePoolManager second;
            EXPECT_EQ(VQ::Interface<VQ::InstancePoolManagerInterface>::Get(), &first);
        }
        // The end of the second manager must not clear a registration that belongs to the first.
        EXPECT_EQ(VQ::Interface<VQ::InstancePoolManagerInterface>::Get(), &first);
    }

    TEST(InstancePoolManager, PoolsThatDropEachOtherAsTheyGoAreReleasedOnce)
    {
        NameDictionaryScope names;
        int released = 0;
        {
            VQ::InstancePoolManager manager;
            ASSERT_TRUE(manager.AddPool(VQ::Name("a"), std::make_shared<PoolDroppingAnother>(manager, "b", released)));
            ASSERT_TRUE(manager.AddPool(VQ::Name("b"), std::make_shared<PoolDroppingAnother>(manager, "a", released)));
            // Destroying "a" removes "b", whose destructor asks for "a" again. That last request
            // must find nothing left to release, so the counter stops at 2.
            manager.RemovePool(VQ::Name("a"));
            EXPECT_EQ(released, 2) << "removing one released the other through it";
            EXPECT_EQ(manager.FindPool(VQ::Name("b")), nullptr);

            // Released by the manager's own end, while it lets go of every pool.
            ASSERT_TRUE(manager.AddPool(VQ::Name("c"), std::make_shared<PoolDroppingAnother>(manager, "d", released)));
            ASSERT_TRUE(manager.AddPool(VQ::Name("d"), std::make_shared<PoolDroppingAnother>(manager, "c", released)));
        }
        // The counter stood at 2 before "c" and "d" were added, and each adds one more.
        EXPECT_EQ(released, 4);
    }
} // namespace
