#pragma once
// A container that shows a root widget and, stacked over it, any number of
// layers. A layer darkens what lies beneath it, shows a centre widget and a row
// of buttons, or breaks a widget out into its own styled dialog while the
// overlay stays darkened. Layers are pushed and popped in stack order, known by
// ids that are never reused, and a layer refuses to close while the enabled
// check of its close button fails.
//
// Misuse (an unknown id, popping past the root, an invalid button index) is
// reported as an assertion through the trace and changes nothing. Layers are
// children of the overlay; popping does not delete them. GUI thread only.

#include <VqCore/std/containers.h>

#include <QColor>
#include <QVector>
#include <QWidget>

class QStackedLayout;

namespace VqQtComponents
{
    namespace Internal
    {
        class OverlayWidgetLayer;
    } // namespace Internal

    //! One button of a layer, owned by the caller; the layer copies what it needs.
    struct OverlayWidgetButton
    {
        QString text;
        //! Run when the button is clicked; may be empty.
        VQStd::function<void()> callback;
        //! Whether the button is enabled and may act; may be empty (always).
        VQStd::function<bool()> enabledCheck;
        //! Clicking closes the layer after the callback.
        bool triggersPop = false;
        //! In a breakout layer, the button is also the window's close action.
        bool isCloseButton = false;
    };

    class OverlayWidget : public QWidget
    {
        Q_OBJECT
    public:
        using Buttons = QVector<const OverlayWidgetButton*>;
        static constexpr int s_invalidOverlayIndex = -1;

        explicit OverlayWidget(QWidget* parent = nullptr);
        ~OverlayWidget() override;

        //! Replaces the root widget beneath the layers.
        void SetRoot(QWidget* root);

        int PushLayer(QWidget* centerWidget, QWidget* breakoutWidget, const char* title, const Buttons& buttons);
        int PushLayer(Internal::OverlayWidgetLayer* layer);
        //! Pops the top layer; false at the root or when it refuses to close.
        bool PopLayer();
        //! True when the layer is popped or was not on the stack; false when it refuses to close.
        bool PopLayer(Internal::OverlayWidgetLayer* layer);
        bool PopLayer(int layerId);
        //! Pops every layer unless one of them refuses; whether the root is on top.
        bool PopAllLayers();

        bool IsAtRoot() const;
        bool CanClose() const;
        void RefreshAll();
        void RefreshLayer(int layerId);

        //! These return s_invalidOverlayIndex when there is no overlay.
        static int PushLayerToOverlay(
            OverlayWidget* overlay, QWidget* centerWidget, QWidget* breakoutWidget, const char* title, const Buttons& buttons);
        static int PushLayerToContainingOverlay(
            QWidget* widget, QWidget* centerWidget, QWidget* breakoutWidget, const char* title, const Buttons& buttons);
        static int PushLayer(OverlayWidget* overlay, Internal::OverlayWidgetLayer* layer, bool);
        //! The widget itself or its nearest ancestor that is an overlay; null when none is.
        static OverlayWidget* GetContainingOverlay(QWidget* widget);

    Q_SIGNALS:
        void LayerAdded(int layerId);
        void LayerRemoved(int layerId);

    private:
        struct LayerEntry
        {
            Internal::OverlayWidgetLayer* layer;
            int id;
            int stackIndex;
        };

        void OnStackEntryRemoved(int stackIndex);

        int m_nextLayerId = 0;
        QVector<LayerEntry> m_layers;
        QStackedLayout* m_stack;
        int m_rootIndex;
    };

    namespace Internal
    {
        //! A widget that paints itself in one colour.
        class RectangleWidget : public QWidget
        {
            Q_OBJECT
            Q_PROPERTY(QColor color READ color WRITE setColor)
        public:
            explicit RectangleWidget(QWidget* parent = nullptr);

            QColor color() const;
            //! Repaints only when the colour changes.
            void setColor(const QColor& color);

        protected:
            void paintEvent(QPaintEvent* event) override;

        private:
            QColor m_color = Qt::white;
        };
    } // namespace Internal
} // namespace VqQtComponents
