#include <VqFramework/InstancePool/InstancePoolManager.h>

#include <VqCore/Interface/Interface.h>

#include "Common/NameDictionaryScope.h"

#include <gtest/gtest.h>

namespace
{
    using VqTest::NameDictionaryScope;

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
        EXPECT_EQ(VQ::Interface<VQ::InstancePoolManagerInterface>::Get(), &first);
    }
} // namespace
