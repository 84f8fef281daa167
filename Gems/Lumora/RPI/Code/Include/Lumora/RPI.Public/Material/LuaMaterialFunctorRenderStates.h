#pragma once
// The render-state object a functor script edits: it writes single fields of
// one shader's render-state overlay (a Set writes a value, the Clear of the
// same name writes the field's not-set marker, so the overlay stops
// overriding it). Enumeration arguments are the integer values of the
// hardware interface's enumerations and are not checked; only the indices
// of custom sample positions (below 16), of blend targets (below 8) and the
// custom position count are, and an index out of range writes nothing.
// Indices and counts are taken as the script's numbers, so that one no index
// or count holds (negative, infinite, too large) is refused as well rather
// than read as 0 or wrapped.
//
// Objects that may not touch a real overlay point to one process-wide
// scratch record, so a script's writes through them land nowhere that is
// read. The object owns nothing and is valid only during the script call
// that obtained it.

#include <Lumora/RHI.Reflect/RenderStates.h>

#include <VqCore/RTTI/TypeInfo.h>

#include <cstddef>
#include <cstdint>

namespace VQ
{
    class BehaviorContext;
}

namespace VQ::RPI::LuaMaterialFunctorAPI
{
    class RenderStates
    {
    public:
        VQ_TYPE_INFO(RenderStates, "{DF724568-0579-4E0D-95CB-1CD9AD484D2F}")

        //! The object on the scratch record.
        RenderStates();
        explicit RenderStates(VQ::RHI::RenderStates* renderStates);

        //! Registers the class as "LuaMaterialFunctorAPI::RenderStates" with every Set followed by its Clear.
        static void Reflect(VQ::BehaviorContext* context);

        //! The shared record of default render states that refused or empty requests write to.
        static VQ::RHI::RenderStates& GetScratchRenderStates();

        VQ::RHI::RenderStates* GetRenderStates() const { return m_renderStates; }

        void SetMultisampleCustomPosition(double index, uint8_t x, uint8_t y);
        void ClearMultisampleCustomPosition(double index);
        void SetMultisampleCustomPositionCount(double value);
        void ClearMultisampleCustomPositionCount();
        void SetMultisampleCount(double value);
        void ClearMultisampleCount();
        void SetMultisampleQuality(uint16_t value);
        void ClearMultisampleQuality();

        void SetFillMode(uint32_t value);
        void ClearFillMode();
        void SetCullMode(uint32_t value);
        void ClearCullMode();
        void SetDepthBias(int32_t value);
        void ClearDepthBias();
        void SetDepthBiasClamp(float value);
        void ClearDepthBiasClamp();
        void SetDepthBiasSlopeScale(float value);
        void ClearDepthBiasSlopeScale();
        void SetMultisampleEnabled(bool value);
        void ClearMultisampleEnabled();
        void SetDepthClipEnabled(bool value);
        void ClearDepthClipEnabled();
        void SetConservativeRasterEnabled(bool value);
        void ClearConservativeRasterEnabled();
        void SetForcedSampleCount(double value);
        void ClearForcedSampleCount();

        void SetAlphaToCoverageEnabled(bool value);
        void ClearAlphaToCoverageEnabled();
        void SetIndependentBlendEnabled(bool value);
        void ClearIndependentBlendEnabled();
        void SetBlendEnabled(double index, bool value);
        void ClearBlendEnabled(double index);
        void SetBlendWriteMask(double index, uint32_t value);
        void ClearBlendWriteMask(double index);
        void SetBlendSource(double index, uint32_t value);
        void ClearBlendSource(double index);
        void SetBlendDest(double index, uint32_t value);
        void ClearBlendDest(double index);
        void SetBlendOp(double index, uint32_t value);
        void ClearBlendOp(double index);
        void SetBlendAlphaSource(double index, uint32_t value);
        void ClearBlendAlphaSource(double index);
        void SetBlendAlphaDest(double index, uint32_t value);
        void ClearBlendAlphaDest(double index);
        void SetBlendAlphaOp(double index, uint32_t value);
        void ClearBlendAlphaOp(double index);

        void SetDepthEnabled(bool value);
        void ClearDepthEnabled();
        void SetDepthWriteMask(uint32_t value);
        void ClearDepthWriteMask();
        void SetDepthComparisonFunc(uint32_t value);
        void ClearDepthComparisonFunc();

        void SetStencilEnabled(bool value);
        void ClearStencilEnabled();
        void SetStencilReadMask(uint32_t value);
        void ClearStencilReadMask();
        void SetStencilWriteMask(uint32_t value);
        void ClearStencilWriteMask();
        void SetStencilFrontFaceFailOp(uint32_t value);
        void ClearStencilFrontFaceFailOp();
        void SetStencilFrontFaceDepthFailOp(uint32_t value);
        void ClearStencilFrontFaceDepthFailOp();
        void SetStencilFrontFacePassOp(uint32_t value);
        void ClearStencilFrontFacePassOp();
        void SetStencilFrontFaceFunc(uint32_t value);
        void ClearStencilFrontFaceFunc();
        void SetStencilBackFaceFailOp(uint32_t value);
        void ClearStencilBackFaceFailOp();
        void SetStencilBackFaceDepthFailOp(uint32_t value);
        void ClearStencilBackFaceDepthFailOp();
        void SetStencilBackFacePassOp(uint32_t value);
        void ClearStencilBackFacePassOp();
        void SetStencilBackFaceFunc(uint32_t value);
        void ClearStencilBackFaceFunc();

    private:
        //! Writes the field of the blend target at the index, or reports the operation's range error and writes nothing.
        template<class Field>
        void WriteBlendTarget(const char* operation, double index, Field VQ::RHI::TargetBlendState::*field, Field value);

        //! The record to write: the scratch one, after a report, when the object is kept from an earlier call.
        VQ::RHI::RenderStates* Target(const char* operation) const;

        VQ::RHI::RenderStates* m_renderStates = nullptr;
        //! The script call the object was made in; the scratch record outlives every call.
        uint64_t m_generation = 0;
        bool m_onScratch = true;
    };
} // namespace VQ::RPI::LuaMaterialFunctorAPI
