/*
 * Checks the shared slot that holds the current connection, and the type information of the
 * concrete connection class. No connection is opened; the objects are only constructed, registered
 * and queried.
 */
#include <VqFramework/Network/DazazIredizireConnection.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

namespace
{
    using VqFramework::SocketConnection;
    using VqFramework::AssetSystem::DazazIredizireConnection;

    TEST(SocketConnection, InstanceIsOneSharedSlot)
    {
        VqTest::RecordingTrace trace;
        DazazIredizireConnection a;
        DazazIredizireConnection b;
        EXPECT_EQ(SocketConnection::GetInstance(), nullptr);
        SocketConnection::SetInstance(&a);
        EXPECT_EQ(SocketConnection::GetInstance(), &a);
        SocketConnection::SetInstance(&b); // replacing without clearing first is reported, and done
        EXPECT_EQ(SocketConnection::GetInstance(), &b);
        ASSERT_EQ(trace.Errors().size(), 1u);
        // Clearing the slot before the next SetInstance avoids the report, so the error count
        // stays at 1.
        SocketConnection::SetInstance(nullptr);
        SocketConnection::SetInstance(&a);
        EXPECT_EQ(trace.Errors().size(), 1u);
        // The slot holds a plain pointer to a local object, so it is emptied before a and b are
        // destroyed.
        SocketConnection::SetInstance(nullptr);
        EXPECT_EQ(SocketConnection::GetInstance(), nullptr);
    }

    TEST(SocketConnection, ImplementationAnswersBothTypeIds)
    {
        DazazIredizireConnection connection;
        SocketConnection* base = &connection;
        // Asked through the base pointer, the object answers to two different ids, while the name
        // is that of the concrete class.
        EXPECT_TRUE(base->RTTI_IsTypeOf(VQ::Uuid::CreateString("{CF95282C-B514-4AB8-8C72-6063AD03725B}")));
        EXPECT_TRUE(base->RTTI_IsTypeOf(VQ::Uuid::CreateString("{C205009B-74EF-4C47-8623-917883756330}")));
        EXPECT_STREQ(base->RTTI_GetTypeName(), "DazazIredizireConnection");
        EXPECT_TRUE(connection.IsDisconnected());
    }
} // namespace
