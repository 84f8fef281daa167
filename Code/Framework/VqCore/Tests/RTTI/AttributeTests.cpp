/*
 * Checks attributes through their C++ types: which kind is built from a value, which casts reach
 * it, and what it does with or without an instance. Small helpers supply a member, member
 * functions and a free function to build from. The context data tests hand heap integers to an
 * attribute and watch, through global records, when their deleter runs: at replacement or at
 * destruction. Those records outlive a test, so they are reset before use. The last tests cover
 * run-time type ids and who owns an invocable handle.
 */
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/RTTI/AttributeReader.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    struct Owner
    {
        VQ_TYPE_INFO(Owner, "{9B2D67C1-4C1E-4C8E-9E5B-3C2E7C0E4A11}")
        int m_value = 7;
        // One const and one non-const member function, so that both forms of member function
        // pointer are turned into attributes.
        int Scaled(int factor) const { return m_value * factor; }
        void Bump(int by) { m_value += by; }
    };

    int Twice(int value) { return value * 2; }

    // The deleter is a plain function and can't capture anything, so it reports through a global.
    int g_deleterCalls = 0;
    void CountingDeleter(void* data)
    {
        ++g_deleterCalls;
        delete static_cast<int*>(data);
    }

    TEST(AttributeTest, ContextDataDeleterRunsOncePerDataAndNotWithoutData)
    {
        g_deleterCalls = 0;
        delete VQ::Internal::CreateAttribute(3);
        EXPECT_EQ(g_deleterCalls, 0);

        VQ::Attribute* attribute = VQ::Internal::CreateAttribute(3);
        attribute->SetContextData(new int(1), &CountingDeleter);
        attribute->SetContextData(new int(2), &CountingDeleter); // the first goes to its deleter
        EXPECT_EQ(g_deleterCalls, 1);
        EXPECT_EQ(*static_cast<int*>(attribute->GetContextData()), 2);
        // Destroying the attribute releases the data it still holds, which brings the count to two
        // for two integers.
        delete attribute;
        EXPECT_EQ(g_deleterCalls, 2);
    }

    TEST(AttributeTest, SettingTheHeldContextDataAgainKeepsItAlive)
    {
        g_deleterCalls = 0;
        VQ::Attribute* attribute = VQ::Internal::CreateAttribute(3);
        int* data = new int(4);
        attribute->SetContextData(data, &CountingDeleter);
        // The old and the new data are the same pointer. Releasing the old one first would leave
        // the attribute holding freed memory, so nothing may be deleted yet.
        attribute->SetContextData(data, &CountingDeleter);
        EXPECT_EQ(g_deleterCalls, 0);
        EXPECT_EQ(attribute->GetContextData(), data);
        EXPECT_EQ(*static_cast<int*>(attribute->GetContextData()), 4);
        delete attribute;
        // Set twice but released once: the second call did not add a second ownership.
        EXPECT_EQ(g_deleterCalls, 1);
    }

    //! A deleter whose data's release detaches that data from the attribute holding it, as the
    //! owner of a behavior method may do when the method goes.
    VQ::Attribute* g_detachingFrom = nullptr;
    // Values in the order of their release, so a double release would show as a repeated entry.
    std::vector<int> g_released;
    void DetachingDeleter(void* data)
    {
        g_released.push_back(*static_cast<int*>(data));
        // Calls back into the attribute while it is releasing this data. If the attribute still
        // reports the data as held, detaching it must not start a second release. The comparison
        // also leaves other data alone.
        if (g_detachingFrom && g_detachingFrom->GetContextData() == data)
        {
            g_detachingFrom->SetContextData(nullptr, nullptr);
        }
        delete static_cast<int*>(data);
    }

    TEST(AttributeTest, ADeleterThatDetachesItsDataReleasesItOnce)
    {
        // Data can leave an attribute by replacement or with its destruction, and the deleter
        // calls back in both cases.
        for (const bool byDestruction : { false, true })
        {
            SCOPED_TRACE(byDestruction ? "attribute destroyed" : "data replaced");
            g_released.clear();
            VQ::Attribute* attribute = VQ::Internal::CreateAttribute(3);
            attribute->SetContextData(new int(1), &DetachingDeleter);
            g_detachingFrom = attribute;
            if (byDestruction)
            {
                delete attribute;
                EXPECT_EQ(g_released, (std::vector<int>{ 1 }));
            }
            else
            {
                attribute->SetContextData(new int(2), &DetachingDeleter);
                // The new data must survive the nested detach: 2 is still held and is released
                // with the attribute below.
                EXPECT_EQ(g_released, (std::vector<int>{ 1 }));
                // Turned off first, so the release of 2 is a plain one without a call back.
                g_detachingFrom = nullptr;
                delete attribute;
                EXPECT_EQ(g_released, (std::vector<int>{ 1, 2 }));
            }
            // The attribute is gone by now in both branches, so the global must not keep pointing
            // at it.
            g_detachingFrom = nullptr;
        }
    }

    TEST(AttributeTest, AMemberIsNeverReadOrCalledWithoutAnInstance)
    {
        // Class attributes are read without an instance; a member-data or member-function
        // attribute then has nothing to read from or call on.
        VQ::AttributeUniquePtr member(VQ::Internal::CreateAttribute(&Owner::m_value));
        VQ::AttributeUniquePtr method(VQ::Internal::CreateAttribute(&Owner::Scaled));
        // A marker value: a failed read must return false and leave the output as it was.
        int value = 42;
        EXPECT_FALSE(VQ::ReadAttributeValue(member.get(), nullptr, value));
        EXPECT_EQ(value, 42);
        int result = 42;
        // The extra parentheses keep the macro from splitting its argument at the comma between
        // the template arguments.
        EXPECT_FALSE((VQ::InvokeAttribute<int, int>(method.get(), nullptr, result, 3)));
        EXPECT_EQ(result, 42);

        Owner owner;
        EXPECT_TRUE(VQ::ReadAttributeValue(member.get(), &owner, value));
        EXPECT_EQ(value, 7);
        // The same calls succeed once there is an instance: 7 is read and 7 * 3 gives 21.
        EXPECT_TRUE((VQ::InvokeAttribute<int, int>(method.get(), &owner, result, 3)));
        EXPECT_EQ(result, 21);
        // Free functions and plain values need no instance.
        VQ::AttributeUniquePtr function(VQ::Internal::CreateAttribute(&Twice));
        EXPECT_TRUE((VQ::InvokeAttribute<int, int>(function.get(), nullptr, result, 4)));
        EXPECT_EQ(result, 8);
        VQ::AttributeUniquePtr data(VQ::Internal::CreateAttribute(5));
        EXPECT_TRUE(VQ::ReadAttributeValue(data.get(), nullptr, value));
        EXPECT_EQ(value, 5);
    }

    TEST(AttributeTest, CreateAttributePicksTheKindByValue)
    {
        VQ::AttributeUniquePtr data(VQ::Internal::CreateAttribute(5));
        VQ::AttributeUniquePtr function(VQ::Internal::CreateAttribute(&Twice));
        VQ::AttributeUniquePtr memberFunction(VQ::Internal::CreateAttribute(&Owner::Scaled));
        VQ::AttributeUniquePtr mutatingMember(VQ::Internal::CreateAttribute(&Owner::Bump));
        VQ::AttributeUniquePtr memberData(VQ::Internal::CreateAttribute(&Owner::m_value));

        Owner owner;
        auto* asData = VQ::RttiCast<VQ::AttributeData<int>>(data.get());
        ASSERT_NE(asData, nullptr);
        // Plain data gives its stored 5 whatever instance is passed.
        EXPECT_EQ(asData->Get(&owner), 5);
        EXPECT_FALSE(data->IsCallable());
        EXPECT_EQ(VQ::RttiCast<VQ::AttributeData<float>>(data.get()), nullptr); // no conversion between value types

        // A member-data attribute is read like data of its member type, from the instance.
        auto* memberAsData = VQ::RttiCast<VQ::AttributeData<int>>(memberData.get());
        ASSERT_NE(memberAsData, nullptr);
        // Changed after the attribute was built, so 11 shows that the member is read at the time
        // of the call.
        owner.m_value = 11;
        EXPECT_EQ(memberAsData->Get(&owner), 11);
        // Both kinds pass the same cast, so this id is what tells them apart: the owning class for
        // member data, null for plain data.
        EXPECT_EQ(memberData->GetDataInstanceType(), VQ::VqTypeInfo<Owner>::Uuid());
        EXPECT_TRUE(data->GetDataInstanceType().IsNull());

        auto* asFunction = VQ::RttiCast<VQ::AttributeFunction<int(int)>>(function.get());
        ASSERT_NE(asFunction, nullptr);
        EXPECT_TRUE(function->IsCallable());
        EXPECT_EQ(asFunction->Invoke(nullptr, 21), 42);
        EXPECT_TRUE(asFunction->GetInstanceType().IsNull());

        // A member function is reached through the free-function kind of its signature.
        auto* memberAsFunction = VQ::RttiCast<VQ::AttributeFunction<int(int)>>(memberFunction.get());
        ASSERT_NE(memberAsFunction, nullptr);
        // The signature names neither the class nor const, so the instance travels as a separate
        // argument: 11 * 3 = 33.
        EXPECT_EQ(memberAsFunction->Invoke(&owner, 3), 33);
        EXPECT_EQ(memberAsFunction->GetInstanceType(), VQ::VqTypeInfo<Owner>::Uuid());
        VQ::RttiCast<VQ::AttributeFunction<void(int)>>(mutatingMember.get())->Invoke(&owner, 4);
        // The call changed the instance itself: 11 + 4 = 15.
        EXPECT_EQ(owner.m_value, 15);
    }

    TEST(AttributeTest, RunTimeNamesAndIdsFollowTheTemplateAndItsArgument)
    {
        VQ::AttributeUniquePtr data(VQ::Internal::CreateAttribute(5));
        VQ::AttributeUniquePtr function(VQ::Internal::CreateAttribute(&Twice));
        EXPECT_STREQ(data->RTTI_GetTypeName(), "AttributeData<int>");
        EXPECT_STREQ(function->RTTI_GetTypeName(), "AttributeFunction<int(int)>");
        // The id is combined from the template's own id and the id of its argument, so the
        // expected value is built the same way.
        EXPECT_EQ(data->RTTI_GetType(),
            VQ::Internal::TemplateInstanceTypeId(VQ::Uuid::CreateString("{24248937-86FB-406C-8DD5-023B10BD0B60}"),
                { VQ::VqTypeInfo<int>::Uuid() }));
        // Different arguments must give different ids, or a cast between the two kinds would
        // succeed.
        EXPECT_NE(VQ::AttributeData<int>::RTTI_Type(), VQ::AttributeData<unsigned int>::RTTI_Type());
        EXPECT_TRUE(data->RTTI_IsTypeOf(VQ::Attribute::RTTI_Type()));
    }

    TEST(AttributeTest, InstanceInvocableOwnsOnlyACopiedInvocable)
    {
        VQ::AttributeUniquePtr function(VQ::Internal::CreateAttribute(&Twice));
        {
            VQ::AttributeUniquePtr handle = function->GetInstanceInvocable();
            // A function attribute hands out itself. The handle must not delete it, since the
            // outer pointer still does so at the end of the test.
            EXPECT_EQ(handle.get(), function.get());
            EXPECT_FALSE(handle.get_deleter().m_deleteAttribute);
        }
        auto counter = std::make_shared<int>(0);
        VQ::AttributeUniquePtr invocable(new VQ::AttributeInvocable<int(int)>([counter](int v) { return v + ++*counter; }));
        VQ::AttributeUniquePtr copy = invocable->GetInstanceInvocable();
        ASSERT_NE(copy.get(), invocable.get());
        EXPECT_TRUE(copy.get_deleter().m_deleteAttribute);
        // The three owners are this local, the callable in the original and the callable in the
        // copy.
        EXPECT_EQ(counter.use_count(), 3); // the copy holds its own callable
        // The shared counter goes from 0 to 1 before the sum, so 10 gives 11.
        EXPECT_EQ((*VQ::RttiCast<VQ::AttributeInvocable<int(int)>>(copy.get()))(10), 11);
        copy.reset();
        // Deleting the copy released its callable and left the original's in place.
        EXPECT_EQ(counter.use_count(), 2);
    }
} // namespace
