#pragma once
// The geometry a draw item reads on one device: an optional index buffer view
// and the stream buffer views its items pick from by StreamBufferIndices. A
// plain value that does not count its buffers.

#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/StreamBufferIndices.h>
#include <Lumora/RHI/StreamBufferView.h>

#include <VqCore/std/containers.h>

#include <optional>

namespace VQ::RHI
{
    class DeviceGeometryView
    {
    public:
        void SetIndexBufferView(const DeviceIndexBufferView& view) { m_indexBufferView = view; }
        const std::optional<DeviceIndexBufferView>& GetIndexBufferView() const { return m_indexBufferView; }

        //! Appends a view and returns its position, the value a draw item's indices name.
        uint8_t AddStreamBufferView(const DeviceStreamBufferView& view);
        void ClearStreamBufferViews() { m_streamBufferViews.clear(); }
        const VQStd::vector<DeviceStreamBufferView>& GetStreamBufferViews() const { return m_streamBufferViews; }
        //! The view at the position; past the end reported and an empty view.
        const DeviceStreamBufferView& GetStreamBufferView(size_t position) const;

    private:
        std::optional<DeviceIndexBufferView> m_indexBufferView;
        VQStd::vector<DeviceStreamBufferView> m_streamBufferViews;
    };
} // namespace VQ::RHI
