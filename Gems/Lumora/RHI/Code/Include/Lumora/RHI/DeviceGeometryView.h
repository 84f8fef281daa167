#pragma once
// The geometry a draw item reads on one device: its draw arguments, an
// optional index buffer view and the stream buffer views its items pick from
// by StreamBufferIndices, one of which may be the dummy view that feeds
// optional shader inputs the geometry lacks. A plain value that does not
// count its buffers.

#include <Lumora/RHI/DrawArguments.h>
#include <Lumora/RHI/IndexBufferView.h>
#include <Lumora/RHI/StreamBufferIndices.h>
#include <Lumora/RHI/StreamBufferView.h>

#include <VqCore/std/containers.h>

#include <optional>

namespace VQ::RHI
{
    //! The dummy stream buffer view position of a geometry view that has none.
    inline constexpr uint8_t InvalidStreamBufferIndex = 0xFF;
    //! Positions are 8-bit and the last value means none: a geometry view holds at most this many views, and
    //! one more is refused with an error and answered with InvalidStreamBufferIndex.
    inline constexpr size_t MaxStreamBufferViews = InvalidStreamBufferIndex;

    class DeviceGeometryView
    {
    public:
        void SetDrawArguments(const DrawArguments& arguments) { m_drawArguments = arguments; }
        const DrawArguments& GetDrawArguments() const { return m_drawArguments; }

        void SetIndexBufferView(const DeviceIndexBufferView& view) { m_indexBufferView = view; }
        const std::optional<DeviceIndexBufferView>& GetIndexBufferView() const { return m_indexBufferView; }

        //! Appends a view and returns its position, the value a draw item's indices name; refused past the last.
        uint8_t AddStreamBufferView(const DeviceStreamBufferView& view);
        //! The dummy view goes with the others.
        void ClearStreamBufferViews()
        {
            m_streamBufferViews.clear();
            m_dummyStreamBufferIndex = InvalidStreamBufferIndex;
        }
        const VQStd::vector<DeviceStreamBufferView>& GetStreamBufferViews() const { return m_streamBufferViews; }
        //! The view at the position; past the end reported and an empty view.
        const DeviceStreamBufferView& GetStreamBufferView(size_t position) const;

        //! Appends the view and records its position as the dummy's; a second dummy is refused with an assertion,
        //! one past the last position with an error.
        void AddDummyStreamBufferView(const DeviceStreamBufferView& view);
        uint8_t GetDummyStreamBufferIndex() const { return m_dummyStreamBufferIndex; }

    private:
        DrawArguments m_drawArguments;
        uint8_t m_dummyStreamBufferIndex = InvalidStreamBufferIndex;
        std::optional<DeviceIndexBufferView> m_indexBufferView;
        VQStd::vector<DeviceStreamBufferView> m_streamBufferViews;
    };
} // namespace VQ::RHI
