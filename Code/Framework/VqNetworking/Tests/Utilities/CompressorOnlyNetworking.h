#pragma once
// A stand-in for the networking entry point that offers only what the transports ask of it when they
// create a connection: a compressor by name ("MultiplayerCompressor", a run-length codec). It registers
// itself as the INetworking for its lifetime.

#include <VqNetworking/Framework/INetworking.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <memory>

namespace VqNetworkingTest
{
    using namespace VqNetworking;

    //! Runs of equal bytes as (count, byte) pairs: small for repetitive payloads, larger for varied ones.
    class RunLengthCompressor final : public ICompressor
    {
    public:
        VQ::u32 CompressedSizeBound(VQ::u32 size) const override { return size * 2; }
        CompressorError Compress(const VQ::u8* source, VQ::u32 size, VQ::u8* destination, VQ::u32 capacity, VQ::u32& outSize) override
        {
            outSize = 0;
            for (VQ::u32 i = 0; i < size;)
            {
                VQ::u32 run = 1;
                while (i + run < size && run < 255 && source[i + run] == source[i])
                {
                    ++run;
                }
                if (outSize + 2 > capacity)
                {
                    return 1;
                }
                destination[outSize++] = static_cast<VQ::u8>(run);
                destination[outSize++] = source[i];
                i += run;
            }
            return CompressorSuccess;
        }
        CompressorError Decompress(const VQ::u8* source, VQ::u32 size, VQ::u8* destination, VQ::u32 capacity, VQ::u32& consumed,
            VQ::u32& outSize) override
        {
            outSize = 0;
            for (consumed = 0; consumed + 1 < size; consumed += 2)
            {
                if (outSize + source[consumed] > capacity)
                {
                    return 1;
                }
                for (VQ::u8 k = 0; k < source[consumed]; ++k)
                {
                    destination[outSize++] = source[consumed + 1];
                }
            }
            return CompressorSuccess;
        }
    };

    //! The entry point's one service the UDP interfaces use: their compressor by name.
    class CompressorOnlyNetworking final : public INetworking
    {
    public:
        CompressorOnlyNetworking() { EXPECT_TRUE(VQ::Interface<INetworking>::Register(this).IsSuccess()); }
        ~CompressorOnlyNetworking() override { VQ::Interface<INetworking>::Unregister(this); }

        INetworkInterface* CreateNetworkInterface(const VQ::Name&, ProtocolType, TrustZone, IConnectionListener&) override { return nullptr; }
        INetworkInterface* FindNetworkInterface(const VQ::Name&) override { return nullptr; }
        bool RemoveNetworkInterface(const VQ::Name&) override { return false; }
        void RegisterCompressorFactory(ICompressorFactory* factory) override { delete factory; }
        std::unique_ptr<ICompressor> CreateCompressor(VQStd::string_view name) override
        {
            return name == "MultiplayerCompressor" ? std::make_unique<RunLengthCompressor>() : nullptr;
        }
        bool RemoveCompressorFactory(VQStd::string_view) override { return false; }
        const NetworkInterfaces& GetInterfaceRegistry() const override { return m_none; }
        VQ::u32 CountTcpListenSockets() const override { return 0; }
        VQ::TimeMs TcpListenUpdateTimeMs() const override { return VQ::TimeMs{ 0 }; }
        VQ::u32 CountUdpReaderSockets() const override { return 0; }
        VQ::TimeMs UdpReaderUpdateTimeMs() const override { return VQ::TimeMs{ 0 }; }
        void UpdateInterfaces() override {}

    private:
        NetworkInterfaces m_none;
    };
} // namespace VqNetworkingTest
