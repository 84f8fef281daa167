/*
 * Lets tests follow a pipeline library from creation through merging to the states compiled with
 * it. The three InitInternal overloads of a state differ only in the kind they pass to Compile,
 * which stores the library and records the call. Libraries are held as plain pointers on both
 * sides, so a test must keep them alive while it looks at them.
 */
#pragma once
// Pipeline states and pipeline libraries of the test back end. Hooks record
// "PipelineLibrary<device index>.<Hook>" and "DevicePipelineState<device
// index>.Init<Kind>" (Draw, Dispatch, RayTracing) and fail on request; a
// state remembers the library it was compiled through, a library the
// libraries merged into it. IsMergeRequired answers what the test sets.
// TestShaderStageFunction is a finalised function of a chosen hash.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/DevicePipelineLibrary.h>
#include <Lumora/RHI/DevicePipelineState.h>

#include <vector>

namespace VqTest::Rhi
{
    //! A shader function whose hash the test chooses.
    class TestShaderStageFunction final : public VQ::RHI::ShaderStageFunction
    {
    public:
        TestShaderStageFunction(VQ::RHI::ShaderStage stage, VQ::HashValue64 hash)
            : ShaderStageFunction(stage)
        {
            // Set during construction, so the hash can be read without finalizing first.
            SetHash(hash);
        }

    private:
        // Succeeds without touching the hash, so the test's choice survives finalizing.
        VQ::RHI::ResultCode FinalizeInternal() override { return VQ::RHI::ResultCode::Success; }
    };

    class TestDevicePipelineLibrary final : public VQ::RHI::DevicePipelineLibrary
    {
    public:
        VQ_RTTI(TestDevicePipelineLibrary, "{C2A7E419-5B3D-4F86-8E10-7D4B9A2C6F35}", VQ::RHI::DevicePipelineLibrary);

        explicit TestDevicePipelineLibrary(TestCallLog& log)
            : m_log(log)
        {
        }

        // Changes only the answer of IsMergeRequired; MergeIntoInternal doesn't look at it.
        void SetMergeRequired(bool required) { m_mergeRequired = required; }
        bool IsMergeRequired() const override { return m_mergeRequired; }
        // Holds the libraries of the latest merge in the order given, and is empty before the
        // first.
        const std::vector<const VQ::RHI::DevicePipelineLibrary*>& Merged() const { return m_merged; }
        int DeviceIndex() const { return m_deviceIndex; }

    private:
        VQ::RHI::ResultCode InitInternal(VQ::RHI::Device& device, const VQ::RHI::DevicePipelineLibraryDescriptor& descriptor) override;
        void ShutdownInternal() override;
        VQ::RHI::ResultCode MergeIntoInternal(std::span<const VQ::RHI::DevicePipelineLibrary* const> librariesToMerge) override;
        VQStd::intrusive_ptr<const VQ::RHI::PipelineLibraryData> GetSerializedDataInternal() const override;
        bool SaveSerializedDataInternal(const std::string& filePath) const override;

        std::string Call(const char* hook) const;

        TestCallLog& m_log;
        // Stays -1 until InitInternal runs, so a call recorded earlier would read
        // "PipelineLibrary-1".
        int m_deviceIndex = -1;
        // Merging is reported as required unless a test turns it off.
        bool m_mergeRequired = true;
        std::vector<const VQ::RHI::DevicePipelineLibrary*> m_merged;
    };

    class TestDevicePipelineState final : public VQ::RHI::DevicePipelineState
    {
    public:
        explicit TestDevicePipelineState(TestCallLog& log)
            : m_log(log)
        {
        }

        // Null before initialization, and also after it if no library was passed. It is set even
        // when the log fails the compile, so a library here doesn't prove success.
        const VQ::RHI::DevicePipelineLibrary* CompiledThrough() const { return m_library; }

    private:
        VQ::RHI::ResultCode InitInternal(
            VQ::RHI::Device& device, const VQ::RHI::PipelineStateDescriptorForDraw&, VQ::RHI::DevicePipelineLibrary* library) override
        {
            return Compile(device, "Draw", library);
        }
        VQ::RHI::ResultCode InitInternal(
            VQ::RHI::Device& device, const VQ::RHI::PipelineStateDescriptorForDispatch&, VQ::RHI::DevicePipelineLibrary* library) override
        {
            return Compile(device, "Dispatch", library);
        }
        VQ::RHI::ResultCode InitInternal(
            VQ::RHI::Device& device, const VQ::RHI::PipelineStateDescriptorForRayTracing&, VQ::RHI::DevicePipelineLibrary* library) override
        {
            return Compile(device, "RayTracing", library);
        }
        // Carries no device index, unlike the Init records, so shutdowns on different devices read
        // the same.
        void ShutdownInternal() override { m_log.Record("DevicePipelineState.ShutdownInternal"); }

        // The kind is appended to "Init", so "Draw" on device 0 records
        // "DevicePipelineState0.InitDraw".
        VQ::RHI::ResultCode Compile(VQ::RHI::Device& device, const char* kind, VQ::RHI::DevicePipelineLibrary* library);

        TestCallLog& m_log;
        const VQ::RHI::DevicePipelineLibrary* m_library = nullptr;
    };
} // namespace VqTest::Rhi
