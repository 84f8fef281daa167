#pragma once
// The ordered stack of processors that turns prefab documents into runtime
// products. The stack comes from a named profile in the settings registry,
// so adding or reordering processors is a matter of settings; running it
// passes one context through every processor in order and then ties the
// entity aliases of the products together. One thread at a time.

#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessor.h>

#include <VqCore/Settings/ConfigurableStack.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
    class SerializeContext;
} // namespace VQ

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    using PrefabProcessorStack = VQ::ConfigurableStack<PrefabProcessor>;

    class PrefabConversionPipeline
    {
    public:
        using FingerprintType = VQ::u64;

        //! Starts from an empty stack; false, with the stack empty, when the
        //! profile cannot be read.
        bool LoadStackProfile(VQStd::string_view stackProfile);
        bool IsLoaded() const { return !m_processors.empty(); }

        //! Every processor runs, also after one has failed; the caller reads
        //! the context's success flag afterwards.
        void ProcessPrefab(PrefabProcessorContext& context);

        FingerprintType GetFingerprint() const { return m_fingerprint; }
        FingerprintType CalculateProcessorFingerprint(VQ::SerializeContext* context) const;

        const PrefabProcessorStack& GetProcessors() const { return m_processors; }

        static void Reflect(VQ::ReflectContext* context);

    private:
        PrefabProcessorStack m_processors;
        FingerprintType m_fingerprint = 0;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
