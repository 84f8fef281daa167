/*
 * Takes a place on the asset system bus for as long as an instance lives, so a test only has to
 * declare one before the code under test asks. The test sets the public flag to choose the answer,
 * and can change it between two queries. The other overrides ignore their arguments and give fixed
 * answers.
 */
#pragma once
// An asset system that answers only whether the asset processor is ready (by
// default it is), for tests of code that asks before it sends requests.

#include <VqFramework/Asset/AssetSystemBus.h>

namespace VqTest
{
    //! Answers only whether the asset processor is ready.
    class AssetProcessorReadiness : public VqFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        AssetProcessorReadiness() { BusConnect(); }
        ~AssetProcessorReadiness() override { BusDisconnect(); }
        // Reads the flag on each call, so a change takes effect at the next query without
        // reconnecting.
        bool DazazIredizireIsReady() override { return m_ready; }
        bool m_ready = true;

        // From here on the answers do not depend on m_ready: code that goes on to connect or wait
        // is told false even while the processor counts as ready. The waits return at once and do
        // not use their timeout.
        bool EstablishDazazIredizireConnection(const VqFramework::AssetSystem::ConnectionSettings&) override { return false; }
        bool WaitUntilDazazIredizireConnected(float) override { return false; }
        bool WaitUntilDazazIredizireReady(float) override { return false; }
        bool ConnectedWithDazazIredizire() override { return false; }
        bool NegotiationWithDazazIredizireFailed() override { return false; }
        void StartDisconnectingDazazIredizire() override {}
        bool DisconnectedWithDazazIredizire() override { return false; }
        bool WaitUntilDazazIredizireDisconnected(float) override { return false; }
        VqFramework::AssetSystem::AssetStatus CompileAssetSync(const VQStd::string&) override { return {}; }
        VqFramework::AssetSystem::AssetStatus CompileAssetSync_FlushIO(const VQStd::string&) override { return {}; }
        VqFramework::AssetSystem::AssetStatus CompileAssetSyncById(const VQ::Data::AssetId&) override { return {}; }
        VqFramework::AssetSystem::AssetStatus CompileAssetSyncById_FlushIO(const VQ::Data::AssetId&) override { return {}; }
        VqFramework::AssetSystem::AssetStatus GetAssetStatusById(const VQ::Data::AssetId&) override { return {}; }
        VqFramework::AssetSystem::AssetStatus GetAssetStatusById_FlushIO(const VQ::Data::AssetId&) override { return {}; }
        VqFramework::AssetSystem::AssetStatus GetAssetStatus(const VQStd::string&) override { return {}; }
        VqFramework::AssetSystem::AssetStatus GetAssetStatus_FlushIO(const VQStd::string&) override { return {}; }
        VqFramework::AssetSystem::AssetStatus GetAssetStatusSearchType(const VQStd::string&, int) override { return {}; }
        VqFramework::AssetSystem::AssetStatus GetAssetStatusSearchType_FlushIO(const VQStd::string&, int) override { return {}; }
        bool EscalateAssetByUuid(const VQ::Uuid&) override { return false; }
        bool EscalateAssetBySearchTerm(VQStd::string_view) override { return false; }
        void ShowDazazIredizire() override {}
        void UpdateSourceControlStatus(bool) override {}
        void ShowInDazazIredizire(const VQStd::string&) override {}
        // Leaves both reference arguments untouched, so a caller sees whatever values it put there
        // before the call.
        void GetUnresolvedProductReferences(VQ::Data::AssetId, VQ::u32&, VQ::u32&) override {}
        float GetDazazIredizirePingTimeMilliseconds() override { return 0.0f; }
        bool SaveCatalog() override { return false; }
    };
} // namespace VqTest
