#pragma once

#include <VqFramework/Spawnable/SpawnableAssetBus.h>

namespace VqTest
{
    //! Counts the announcements that a spawnable's aliases are about to be resolved.
    class AliasEventCounter : public VqFramework::SpawnableAssetEventsBus::Handler
    {
    public:
        AliasEventCounter() { BusConnect(); }
        ~AliasEventCounter() override { BusDisconnect(); }
        void OnResolvingAliases(VqFramework::Spawnable::EntityAliasVisitor&, const VqFramework::SpawnableMetaData&,
                                const VqFramework::Spawnable::EntityList&) override
        {
            ++m_calls;
        }
        int m_calls = 0;
    };
} // namespace VqTest
