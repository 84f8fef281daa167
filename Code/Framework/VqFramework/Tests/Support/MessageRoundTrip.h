#pragma once
// A message packed as the connection sends it and unpacked into a fresh
// object of its class, as the other side reads it.

#include <VqFramework/Network/DazazIredizireMessage.h>

#include <gtest/gtest.h>

namespace VqFrameworkTest
{
    template<class Message>
    Message RoundTrip(const Message& sent)
    {
        VQStd::vector<VQ::u8> bytes;
        EXPECT_TRUE(VqFramework::AssetSystem::PackMessage(sent, bytes));
        Message received;
        EXPECT_TRUE(VqFramework::AssetSystem::UnpackMessage(bytes.data(), bytes.size(), received));
        return received;
    }
} // namespace VqFrameworkTest
