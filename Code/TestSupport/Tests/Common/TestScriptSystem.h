#pragma once
// The script system as code that only looks up script contexts sees it: it
// answers GetContext for the default id with the context it is given (none
// when given null) and refuses everything else. Connected for its lifetime.

#include <VqCore/Script/ScriptSystemBus.h>

namespace VqTest
{
    class TestScriptSystem : public VQ::ScriptSystemRequestBus::Handler
    {
    public:
        explicit TestScriptSystem(VQ::ScriptContext* defaultContext)
            : m_defaultContext(defaultContext)
        {
            BusConnect();
        }
        ~TestScriptSystem() override { BusDisconnect(); }
        TestScriptSystem(const TestScriptSystem&) = delete;
        TestScriptSystem& operator=(const TestScriptSystem&) = delete;

        VQ::ScriptContext* GetContext(VQ::ScriptContextId id) override
        {
            return id == VQ::DefaultScriptContextId ? m_defaultContext : nullptr;
        }
        VQ::ScriptContext* AddContext(VQ::ScriptContext*, int) override { return nullptr; }
        VQ::ScriptContext* AddContextWithId(VQ::ScriptContextId) override { return nullptr; }
        bool RemoveContext(VQ::ScriptContext*) override { return false; }
        bool RemoveContextWithId(VQ::ScriptContextId) override { return false; }
        void GarbageCollect() override {}
        void GarbageCollectStep(int) override {}
        bool Load(const VQ::Data::Asset<VQ::ScriptAsset>&, const char*, VQ::ScriptContextId) override { return false; }
        VQ::NativeLoadResult LoadAndGetNativeContext(const VQ::Data::Asset<VQ::ScriptAsset>&, const char*, VQ::ScriptContextId) override
        {
            return {};
        }
        void ClearAssetReferences(VQ::Data::AssetId) override {}
        void RestoreDefaultRequireHook(VQ::ScriptContextId) override {}
        void UseInMemoryRequireHook(const InMemoryModules&, VQ::ScriptContextId) override {}

    private:
        VQ::ScriptContext* m_defaultContext = nullptr;
    };
} // namespace VqTest
