#pragma once
// The system component that offers paint brushes as sessions on the
// PaintBrushSession bus. Its session table is the only owner of the brushes;
// deactivation only stops requests, and destruction closes every brush (which
// sends the paintable components their closing events).

#include <VqFramework/PaintBrush/PaintBrush.h>
#include <VqFramework/PaintBrush/PaintBrushSessionBus.h>

#include <VqCore/Component/Component.h>

#include <memory>
#include <unordered_map>

namespace VqFramework
{
    class PaintBrushSystemComponent
        : public VQ::Component
        , public PaintBrushSessionBus::Handler
    {
    public:
        VQ_COMPONENT(PaintBrushSystemComponent, "{EB1CDA1E-A2FD-4AEF-AFBF-B39ED18463AE}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);

        PaintBrushSystemComponent() = default;
        ~PaintBrushSystemComponent() override;

        void Activate() override;
        void Deactivate() override;

        VQ::Uuid StartPaintSession(const VQ::EntityId& entityId) override;
        void EndPaintSession(const VQ::Uuid& sessionId) override;
        void BeginBrushStroke(const VQ::Uuid& sessionId, const PaintBrushSettings& brushSettings) override;
        void EndBrushStroke(const VQ::Uuid& sessionId) override;
        bool IsInBrushStroke(const VQ::Uuid& sessionId) const override;
        void ResetBrushStrokeTracking(const VQ::Uuid& sessionId) override;
        void PaintToLocation(const VQ::Uuid& sessionId, const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings) override;
        void SmoothToLocation(const VQ::Uuid& sessionId, const VQ::Vector3& brushCenter, const PaintBrushSettings& brushSettings) override;

    private:
        //! Null after reporting an unknown id.
        PaintBrush* FindSession(const VQ::Uuid& sessionId) const;

        std::unordered_map<VQ::Uuid, std::shared_ptr<PaintBrush>> m_brushSessions;
        //! The watch of the innermost call that tells a paintable something, or null.
        bool* m_destroyedWhileCalling = nullptr;
        //! Set while the destructor closes the sessions: a session started then would outlive the table's end.
        bool m_closing = false;
    };
} // namespace VqFramework
