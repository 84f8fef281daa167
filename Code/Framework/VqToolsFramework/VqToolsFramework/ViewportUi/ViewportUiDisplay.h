#pragma once
// The overlay window of one viewport: a frameless, translucent tool window
// that is moved over the viewport's render widget every frame. It holds the
// registered widgets (anchored to the corners and edges, or placed each frame
// at the screen point of a world position) and draws the component-mode
// border with its title and optional back button. The window is masked to the
// border and its widgets, so all other mouse input reaches the render widget.
//
// Registered widgets are owned by their records through shared pointers,
// never by their Qt parent: removal and teardown hide and detach a widget
// before its record lets go of it. Ids that name no record, and widgets that
// are not of the expected class, are ignored. Qt GUI thread only.

#include <VqToolsFramework/ViewportUi/ButtonGroup.h>
#include <VqToolsFramework/ViewportUi/ViewportUiDisplayLayout.h>
#include <VqToolsFramework/ViewportUi/ViewportUiIds.h>

#include <VqFramework/Viewport/ViewportImGuiNotificationBus.h>

#include <VqCore/Math/Vector3.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace VqToolsFramework::ViewportUi::Internal
{
    class ViewportUiCluster;
    class ViewportUiSwitcher;
    class ViewportUiTextField;

    struct ViewportUiElementInfo
    {
        ViewportUiElementInfo() = default;
        ViewportUiElementInfo(std::shared_ptr<QWidget> widget, ViewportUiElementId id, bool anchored);

        std::shared_ptr<QWidget> m_widget;
        ViewportUiElementId m_viewportUiElementId;
        //! False: moved every frame to the screen point of m_worldPosition.
        bool m_anchored = true;
        VQ::Vector3 m_worldPosition = VQ::Vector3::CreateZero();
    };

    //! Qt::Alignment of an overlay anchor; an unknown value asserts and gives the top edge.
    Qt::Alignment GetQtAlignment(Alignment alignment);
    //! Lets what lies beneath show through the widget's unpainted parts.
    void SetTransparentBackground(QWidget* widget);

    class ViewportUiDisplay : public VqFramework::ViewportImGuiNotificationBus::Handler
    {
    public:
        //! The window gets the parent; renderOverlay is followed but not owned. A display that replaces
        //! another is given the ids that one handed out, so that it never hands any of them out again.
        ViewportUiDisplay(QWidget* parent, QWidget* renderOverlay, VQ::u64 elementIdsHandedOut = 0);
        ~ViewportUiDisplay() override;

        void InitializeUiOverlay();
        //! The last element id handed out.
        VQ::u64 GetElementIdsHandedOut() const { return m_numViewportElements; }

        //! 0 for a null widget, which is not stored; else the next id of this display, anchored.
        ViewportUiElementId AddViewportUiElement(std::shared_ptr<QWidget> widget);
        //! Asserts on id 0; hides and detaches the widget and drops its record.
        void RemoveViewportUiElement(ViewportUiElementId elementId);
        std::shared_ptr<QWidget> GetViewportUiElement(ViewportUiElementId elementId);
        //! A record without widget, id 0 and not anchored when there is none.
        ViewportUiElementInfo GetViewportUiElementInfo(ViewportUiElementId elementId);
        //! 0 when the widget is not registered.
        ViewportUiElementId GetViewportUiElementId(QPointer<QWidget> widget);
        void ShowViewportUiElement(ViewportUiElementId elementId);
        void HideViewportUiElement(ViewportUiElementId elementId);
        bool IsViewportUiElementVisible(ViewportUiElementId elementId);

        void PositionViewportUiElementAnchored(ViewportUiElementId elementId, Qt::Alignment alignment);
        //! Update then moves the widget every frame to the world position's screen point under viewport 0's camera.
        void PositionViewportUiElementFromWorldSpace(ViewportUiElementId elementId, const VQ::Vector3& worldPosition);
        void SetUiOverlayContents(QPointer<QWidget> widget);
        void SetUiOverlayContentsAnchored(QPointer<QWidget> widget, Qt::Alignment alignment);
        void PrepareWidgetForViewportUi(QPointer<QWidget> widget);

        //! Each makes the group's widget, registers it, writes its element id into the model and anchors it.
        void AddCluster(std::shared_ptr<ButtonGroup> buttonGroup, Alignment alignment);
        void AddSwitcher(std::shared_ptr<ButtonGroup> buttonGroup, Alignment alignment);
        //! Anchored at the top left.
        void AddTextField(std::shared_ptr<TextField> textField);

        void AddClusterButton(ViewportUiElementId clusterId, Button* button);
        void RemoveClusterButton(ViewportUiElementId clusterId, ButtonId buttonId);
        void SetClusterButtonLocked(ViewportUiElementId clusterId, ButtonId buttonId, bool isLocked);
        void SetClusterButtonTooltip(ViewportUiElementId clusterId, ButtonId buttonId, const VQStd::string& tooltip);
        void UpdateCluster(ViewportUiElementId clusterId);

        void AddSwitcherButton(ViewportUiElementId switcherId, Button* button);
        void RemoveSwitcherButton(ViewportUiElementId switcherId, ButtonId buttonId);
        void SetSwitcherActiveButton(ViewportUiElementId switcherId, ButtonId buttonId);
        void SetSwitcherButtonTooltip(ViewportUiElementId switcherId, ButtonId buttonId, const VQStd::string& tooltip);
        void UpdateSwitcher(ViewportUiElementId switcherId);

        void UpdateTextField(ViewportUiElementId textFieldId);

        //! Once per frame: moves world-placed widgets, then follows the render widget.
        void Update();
        void PositionUiOverlayOverRenderViewport();
        //! Masks the window to the border and the widgets, and shows it only when there is something to show.
        void UpdateUiOverlayGeometry();
        bool UiDisplayEnabled() const;
        QMargins ViewportElementMargins() const;

        //! The back button shows only with a callback; pressing it removes the border, then calls the callback.
        void CreateViewportBorder(const VQStd::string& borderTitle, VQStd::optional<VQStd::function<void()>> backButtonCallback);
        void ChangeViewportBorderText(const char* borderTitle);
        void RemoveViewportBorder();
        bool GetViewportBorderVisible() const;

        // ViewportImGuiNotificationBus
        void OnImGuiActivated() override;
        void OnImGuiDeactivated() override;

        QMainWindow* GetUiMainWindow() const { return const_cast<QMainWindow*>(&m_uiMainWindow); }
        QWidget* GetUiOverlay() const { return const_cast<QWidget*>(&m_uiOverlay); }
        QGridLayout* GetUiOverlayLayout() const { return const_cast<ViewportUiDisplayLayout*>(&m_uiOverlayLayout); }

        //! Destroys a display, or, when its back button's callback is running (the callback closed the display's
        //! viewport), hides it and destroys it once control is back in the event loop that ran the click: Qt still
        //! finishes the button's click on the button, which the display owns.
        static void Destroy(std::unique_ptr<ViewportUiDisplay> display);

    private:
        template<typename WidgetType>
        WidgetType* FindWidget(ViewportUiElementId elementId);
        void ApplyElementMargins();
        void OnBackButtonClicked();

        QMainWindow m_uiMainWindow;
        QWidget m_uiOverlay;
        QGridLayout m_fullScreenLayout;
        ViewportUiDisplayLayout m_uiOverlayLayout;
        QLabel m_componentModeBorderText;
        QToolButton m_viewportBorderBackButton;
        VQStd::optional<VQStd::function<void()>> m_viewportBorderBackButtonCallback;
        //! Guarded, so that a render widget destroyed before the display only hides the overlay.
        QPointer<QWidget> m_renderOverlay;
        VQ::u64 m_numViewportElements = 0;
        int m_viewportId = 0;
        bool m_imGuiActive = false;
        //! Back button callbacks under way: one may put up a new border whose back button is clicked in its question.
        int m_backButtonCallbacksRunning = 0;
        //! Set by Destroy while a callback runs: holds this display until the outermost click is over.
        QObject* m_pendingRemoval = nullptr;
        VQStd::unordered_map<ViewportUiElementId, ViewportUiElementInfo> m_viewportUiElements;
    };
} // namespace VqToolsFramework::ViewportUi::Internal
